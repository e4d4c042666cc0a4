// The store maintenance command of the modes `d` and `r`: every board of the catalogue is
// copied into fresh files without duplicate note records, without responses written before
// a date (basenotes always stay) and without text that no kept record refers to, and the
// copies then take the place of the board's files.
//
// What must stay true: a board's files are never deleted before their replacements are
// complete and on the disk; a rebuild that stops at any point leaves every board either as
// it was or wholly rebuilt (an interrupted set of renames is finished by the next run).
#pragma once

#include <string>

#include "config/config.h"
#include "platform/env.h"

namespace kobs {

// Rebuilds every board of the catalogue in config.logDir. `date` is "yy/mm/dd": responses
// dated before it are dropped; "00/00/00" drops nothing. A date of another form prints the
// date message and the usage screen (which sets the exit status to 1) and changes nothing.
void expireAndRebuild(Env& env, const Config& config, const std::string& date);

}  // namespace kobs
