// Reading kobs.cfg and the per-user settings files into a Config, and the write test of the
// working directories. A settings file is a sequence of key lines ("#log") each followed by
// its value line or lines; every value is cut to its size, so no input can overrun a
// setting, and lines that are no key are skipped.
#pragma once

#include <string>

#include "config/config.h"
#include "platform/env.h"

namespace kobs {

// Reads kobs.cfg from the current directory, or else the one beside the running program
// (found from the executable's real path; a name ending in v, as in kobsv, drops the v),
// into *config, then checks that the six working directories can be written (#log, #usr,
// #upl, #tmp, #prf, #mcr, stopping at the first failure). Without a file the defaults hold.
// `programPath` is argv[0], used when the real path of the executable is unknown.
// An #enc left unset is settled here from the locale's codeset (kSjis or kUtf8).
// Returns true when every directory passed.
bool loadConfig(Env& env, Config* config, const std::string& programPath);

// The write test of one directory: creates and deletes dir + "kobstemp.tmp". On failure
// prints "Error <keyName>\n   -> <dir>\n" and returns false.
bool checkDirectory(Env& env, const std::string& dir, const std::string& keyName);

// Reads a user's own settings file (same format as kobs.cfg). Only #edt, #sig, #inc, #top
// and #gmr are keys there; any other key is a line of no key, and its value line is then
// looked at as a key line. Returns false when the file cannot be opened (nothing changes).
bool loadUserSettings(Env& env, const std::string& path, Config* config);

// Reads every key of a settings file into *config. Returns false when the file cannot be
// opened (nothing changes then). Used by loadConfig once it has found kobs.cfg.
bool readSettingsFile(Env& env, const std::string& path, Config* config);

// Reads every key of an open settings file from its start into *config.
void readSettingsFrom(File& file, Config* config);

// The configuration file name derived from the program's path: the last dot's extension
// becomes "cfg", a v or V just before the dot is dropped, a name without a dot is treated
// as if a dot followed it ("/usr/bin/kobs" and "/usr/bin/kobsv" give "/usr/bin/kobs.cfg").
std::string configPathBesideProgram(const std::string& programPath);

// The editor command to run: #edt when a settings file gave it, else the environment's
// VISUAL, else EDITOR, else "vi".
std::string editorCommand(const Config& config, Env& env);

}  // namespace kobs
