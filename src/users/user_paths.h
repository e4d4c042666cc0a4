// Every file name of the user directory: the user file, and the files that hang off a user's
// file stem (own settings, read marks, upload list). Built here only, so the names stay the
// same for registration, login, the import and the maintenance modes.
#pragma once

#include <string>

#include "config/config.h"

namespace kobs {

// "userfile.kob" in the user directory (#usr).
std::string userFilePath(const Config& config);
// The user file's copy while a record is added or changed: "userfile.tmp" beside it.
std::string userFileWorkPath(const Config& config);
// The file stem of a new user: the user directory followed by the ID ("usr\\abcd1234").
std::string userFileStem(const Config& config, const std::string& id);
// The user's own settings file: stem + ".cfg".
std::string userSettingsPath(const std::string& fileStem);
// The user's read-mark file: stem + ".seq".
std::string readMarkPath(const std::string& fileStem);
// A read-mark file's copy while a record is added or moved: the name with ".sqw" in place
// of ".seq".
std::string readMarkWorkPath(const std::string& readMarkFile);
// The user's upload list: stem + ".kob".
std::string uploadListPath(const std::string& fileStem);

}  // namespace kobs
