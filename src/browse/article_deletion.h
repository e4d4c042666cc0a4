// Deleting from the open board: the current response, or the current basenote with all its
// responses. A deletion writes the board's index and note files anew without the deleted
// records and puts them in place of the old ones whole (index_note_swap.h): a kill
// or a power loss at any moment leaves the board as it was or as it is after the deletion,
// and a failed write or flush leaves it as it was. The text file is not touched; the texts
// of deleted articles stay in it, unreferenced, until the board is rebuilt.
//
// The board's files are open again afterwards, with the new counts; the cursor still holds
// its old positions, so the reader shows an article with showAgain next.
#pragma once

namespace kobs {

class NoteStore;

// Removes the current article's note record (every record with its basenote and response
// numbers). The basenote's response count goes down to the highest response left when it
// was above it. 1 when the board's files were replaced; 0 when the board is not open or the
// new files could not be made, written or put in place (the board is as it was).
int deleteResponse(NoteStore& store);

// Removes the current basenote's index record and every note record of its number. 1 when
// the board's files were replaced; 0 otherwise (the board is as it was).
int deleteBasenote(NoteStore& store);

}  // namespace kobs
