// Every file name of the upload queue: the message files in the upload directory and the
// compaction's work file beside the upload lists. The upload list itself is the user's
// stem + ".kob" (users/user_paths.h); the upload window's screen files are named with the
// other screen files (pager/screen_file.h).
#pragma once

#include <cstdint>
#include <string>

#include "config/config.h"

namespace kobs {

// Message numbers are written in five digits; the terminal macro knows no larger ones than
// the 16-bit numbers of the first program.
inline constexpr int32_t kLastMessageNumber = 32767;

// #upl + the number in five digits + "upl" ("upl\\00012upl").
std::string messageFilePath(const Config& config, int32_t number);
// #usr + "upload.tmp": the new upload list while the compaction writes it.
std::string compactionWorkPath(const Config& config);

}  // namespace kobs
