// The reader's command interpreter: the key that ended the article menu carried out as one
// command on the open board (moves with and without read marks, jumps, searches, indexes,
// composing, profiles, saving, editing, a shell command, deletions, leaving). Refusals
// and outcomes are left as one-line messages in the view's status, shown with the next
// page.
#pragma once

#include "pager/view_file.h"
#include "reader/reader_session.h"

namespace kobs {

// Carries out the key. Clears session.show to leave the board, and session.again as well
// to end the reader. At the end of input every prompt takes its cancelling answer and the
// reader ends as by key 4.
void readerCommand(ReaderSession& session, int key);

// 1 when the view's status is exactly "no unread article".
int noUnreadLeft(const ViewFile& view);

}  // namespace kobs
