// The note index: the list of the open board's basenotes that the reader browses as
// "INDEX>> ", one row per index record with its date, number, unread mark, author, response
// count and title, and the way back from a chosen row to the basenote it shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pager/view_file.h"
#include "store/index_record.h"

namespace kobs {

class NoteStore;
class SeqFile;

// The body row of one basenote (before its padding to 79 bytes): columns 0-4 the date
// (mm/dd), 5-8 the number modulo 10000, 9 the unread mark, 10-17 the author, 18-20 the
// response count, 22-78 the title (in a mailbox board: sender and handle).
void appendNoteIndexRow(std::string& out, const IndexRecordView& basenote, char mark);
void appendNoteIndexRow(std::string& out, const IndexRecord& basenote, char mark);

// Writes the note index of the open board into the screen file named by the view and sets
// its line count. 1 when written; 0 when the board is not open or the file cannot be
// written. The cursor does not move.
int writeNoteIndex(NoteStore& store, ViewFile& view, SeqFile& marks);

// The basenote that a chosen row of the note index shows. The list browser names the row
// (its index from 0, or -1) and leaves its first 20 bytes in the view's status; the row's
// basenote is the index record of that place, an archive note (10000 and above) as well as
// any other, whatever its mark. Without a row that agrees with the status, the number of
// column 5 names the basenote or an archive note whose number it shows modulo 10000, and
// the row's other columns tell which. 0 when the status holds no number.
int32_t noteIndexChoice(NoteStore& store, SeqFile& marks, std::string_view status, int32_t row = -1);

}  // namespace kobs
