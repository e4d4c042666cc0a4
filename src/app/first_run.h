// What a person types before there is anything to read: `kobs --help`, `kobs --version`
// and `kobs --init [DIR]`, which lays out a working directory where kobs a and kobs l work
// at once. No user ID begins with "--", so these never shadow the reader's `kobs <id>`.
//
// Must stay true: --init never overwrites or replaces a file that exists (it creates every
// file new), and it says, line by line, what it made and what it left as it was.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"
#include "platform/env.h"

namespace kobs {

enum class StartOption { kNone, kHelp, kVersion, kInit };

// The option of the command line (args[0] is the program), kNone for a mode or a user ID.
StartOption startOptionOf(const std::vector<std::string>& args);

// Runs the option; returns the exit status (0, or 1 when --init could not make something
// or the command line is not one of its forms).
int runStartOption(Env& env, StartOption option, const std::vector<std::string>& args);

// Sets up a working directory (a host path; empty for the current directory): the six
// working directories, kobs.cfg, the help files in the user directory and an empty user
// file. Returns 0 when everything is in place, 1 when something could not be made.
int initWorkingDirectory(Env& env, const std::string& dir);

// True when one of the six working directories of the settings is not there: a start-up
// that fails then points the person at --init.
bool workingDirectoryMissing(Env& env, const Config& config);

}  // namespace kobs
