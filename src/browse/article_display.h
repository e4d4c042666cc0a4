// The current article of the notes store as the reader shows it: written into the screen
// file that the pager pages through, or printed unpaged on the console.
//
// Stored texts are outside input: whatever an article holds, no control byte of it but
// tab, CR and LF reaches the screen file or the terminal, and JIS-coded mail is shown as
// Japanese.
#pragma once

#include "pager/view_file.h"

namespace kobs {

class NoteStore;

// Writes the current article (the store's currentNote with its basenote's index record)
// into the screen file named by the view in #tmp, made anew (ScreenFileWriter::replace, so
// under the next free name when something else holds that one), and sets the view's name,
// line count and revision. 1 on success, 0 when the file cannot be created (nothing else
// changes).
int showArticle(NoteStore& store, ViewFile& view);

// Prints the current article through the console: two empty lines, the header in screen
// form, the text decoded as for the screen but not laid out, one empty line.
void printArticle(NoteStore& store);

}  // namespace kobs
