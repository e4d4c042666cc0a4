// File names of the user directory.
#include "users/user_paths.h"

namespace kobs {

std::string userFilePath(const Config& config) { return config.userDir + "userfile.kob"; }

std::string userFileStem(const Config& config, const std::string& id) { return config.userDir + id; }

std::string userSettingsPath(const std::string& fileStem) { return fileStem + ".cfg"; }

std::string readMarkPath(const std::string& fileStem) { return fileStem + ".seq"; }

std::string uploadListPath(const std::string& fileStem) { return fileStem + ".kob"; }

}  // namespace kobs
