// Writing the files the article export makes: a saved article, a message file. A file is
// written whole under a work name beside it, created new and owner-only without following
// links, and then renamed over the real name, so that a failed write leaves what was there
// before (or nothing), never a part, and a link that someone placed under the name is
// replaced rather than followed.
#pragma once

#include <string>

#include "platform/env.h"

namespace kobs {

// Writes contents as the file path: under the work name, created new, then renamed over
// the name. With sync, the data is flushed to the disk before the rename. Failure leaves no
// work file.
Status replaceFileWith(Env& env, const std::string& path, const std::string& contents, bool sync);

// Appends contents at the end of the file (created when missing). With overEndMark, a final
// Ctrl-Z is overwritten. A failed append takes the file back to its length before.
Status appendToFile(Env& env, const std::string& path, const std::string& contents, bool overEndMark);

}  // namespace kobs
