// The store maintenance command of the modes `d` and `r`: every board of the catalogue is
// copied into fresh files without duplicate note records, without responses written before
// a date (basenotes always stay) and without text that no kept record refers to, and the
// copies then take the place of the board's files.
//
// What must stay true: a board's files are never deleted before their replacements are
// complete and on the disk; a rebuild that stops at any point leaves every board either as
// it was or wholly rebuilt (store/board_replacement.h: a replacement cut short is finished
// or undone before anything touches the board again).
#pragma once

#include <string>

#include "config/config.h"
#include "platform/env.h"

namespace kobs {

// Rebuilds every board of the catalogue in config.logDir. `date` is "yy/mm/dd": responses
// dated before it are dropped; "00/00/00" drops nothing. The caller has checked the date.
// False when a board could not be rebuilt for another reason than missing files (each such
// board is reported on standard error and keeps its files).
//
// The threads that put copied boards in place while the next ones are copied: one commits
// them in batches, others close the replaced files. 0 does that step on the copying thread
// (the benchmark compares the arrangements).
struct RebuildThreads {
  int commit = 1;
  int release = 4;
};

bool expireAndRebuild(Env& env, const Config& config, const std::string& date, const RebuildThreads& threads = {});

}  // namespace kobs
