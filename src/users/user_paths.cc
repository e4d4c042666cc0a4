// File names of the user directory.
#include "users/user_paths.h"

namespace kobs {

// The name is joined straight onto userDir, so userDir must already end in a path separator.
std::string userFilePath(const Config& config) { return config.userDir + "userfile.kob"; }

std::string userFileWorkPath(const Config& config) { return config.userDir + "userfile.tmp"; }

std::string userFileStem(const Config& config, const std::string& id) { return config.userDir + id; }

std::string userSettingsPath(const std::string& fileStem) { return fileStem + ".cfg"; }

std::string readMarkPath(const std::string& fileStem) { return fileStem + ".seq"; }

std::string readMarkWorkPath(const std::string& readMarkFile) {
  const std::string seq = ".seq";
  // The size test comes first so that the subtraction cannot wrap on a name shorter than four
  // characters. "abcd.seq" becomes "abcd.sqw"; a name without the ending just gets ".sqw" added,
  // so the copy never shares the original's path.
  bool endsInSeq = readMarkFile.size() >= seq.size() && readMarkFile.compare(readMarkFile.size() - seq.size(), seq.size(), seq) == 0;
  return (endsInSeq ? readMarkFile.substr(0, readMarkFile.size() - seq.size()) : readMarkFile) + ".sqw";
}

std::string uploadListPath(const std::string& fileStem) { return fileStem + ".kob"; }

}  // namespace kobs
