// The upload list window ("UPLOAD>> "): the user's queued requests, one row each, marked
// '*' once the message file is gone; Enter views an entry, D deletes its message file, e
// edits it, Z compacts the list.
//
// Window row (81 bytes): the mark (a blank while the message file exists, else '*') and
// four blanks, then "%4d %-8s %-10s %-49s" with the entry's number from 1, the message
// file's name, the kind and line 2, each cut to its width.
#pragma once

#include <cstdint>
#include <string>

#include "outgoing/compose_context.h"

namespace kobs {

// Writes the window's screen file (#tmp + view.name); the number of entries, 0 when the
// file cannot be created (view.lineCount 0 then).
int32_t writeUploadList(ComposeContext& context, ViewFile& view);

// Shows the entry whose message file is `path` (or the last entry when none is): a header
// by its kind, then the message file, in the text viewer.
void viewUploadEntry(ComposeContext& context, const std::string& path);

// The window itself, the reader's '@'.
void showUploadList(ComposeContext& context);

}  // namespace kobs
