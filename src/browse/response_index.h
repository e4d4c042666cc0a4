// The response index: the list of the current basenote's articles (its own record first,
// as response 0) that the reader browses as "RESP_INDEX>> ", each row with the number,
// unread mark, date, time, author and a one-line preview of the article's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pager/view_file.h"

namespace kobs {

class NoteStore;
class Pager;
class SeqFile;

// The row's text from the 25-byte prefix on: the article's text with every run of blanks
// and control bytes (full-width blanks included) made one blank, none at its start, up to
// column 79; a double-byte character that would not fit whole is left out.
void appendPreview(std::string& row, std::string_view text);

// Writes the response index of the current basenote into the screen file named by the view
// and sets its line count. 1 when written; 0 when the board is not open or the file cannot
// be written. The cursor does not move.
int writeResponseIndex(NoteStore& store, ViewFile& view, SeqFile& marks);

// Writes the response index and lets the user browse it ("RESP_INDEX>> "), the selection
// starting on the current response; then shows the article of the row chosen with Enter
// or 'l', or the current article again when the list was left otherwise (or could not be
// written).
void showResponseIndex(NoteStore& store, ViewFile& view, SeqFile& marks, Pager& pager);

}  // namespace kobs
