// Writing the store's current article into the reader's screen file.
#pragma once

#include "pager/view_file.h"

namespace kobs {

class NoteStore;

// Writes the current article (the store's currentNote with its basenote's index record)
// into the screen file named by the view in #tmp, created anew, and sets the view's line
// count. 1 on success, 0 when the file cannot be created (nothing else changes).
int showArticle(NoteStore& store, ViewFile& view);

}  // namespace kobs
