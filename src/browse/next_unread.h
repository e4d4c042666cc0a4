// Next-unread reading: the move to the next basenote or response that the user has not
// read yet, by the user's read marks (the last response read of each basenote).
//
// A basenote counts as unread when its response count is above the user's mark for it; a
// basenote the user has set aside (mark 10000) never does. Its responses are the records
// that follow its own record with the same basenote number: a record of another number
// ends them, so responses stored without their basenote are never judged against the mark
// of the basenote in front of them.
#pragma once

#include "pager/view_file.h"

namespace kobs {

class NoteStore;
class SeqFile;

// From the current basenote (fromHere set) or the next one (clear), the first basenote that
// counts as unread and, with fromHere clear, has a stored response above the mark; shows
// that basenote itself. Without one the current article is shown again, the status is "no
// unread article" and the answer 0.
int nextUnread(NoteStore& store, ViewFile& view, SeqFile& marks, bool fromHere);

// The first stored response above the mark, from the current basenote on: within the
// current basenote that response, in a later basenote the basenote itself. Without one as
// nextUnread.
int nextUnreadResponse(NoteStore& store, ViewFile& view, SeqFile& marks);

}  // namespace kobs
