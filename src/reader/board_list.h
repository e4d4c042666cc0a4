// The board list ("BOARD>> "): one row per board the user may see, numbered by catalogue
// position, marked '+' when the board holds an article the user has not read.
//
// Screen file: "[ NOTES ]", " Notes-No Notes-name", then per board "%9d%c%s [ %s ]" (number,
// mark, name, title) padded or cut to 79 bytes, every line ended by CR LF. The number stands
// in columns 0 to 8 and the mark in column 9, where the list browser reads them.
#pragma once

#include <string>

#include "config/config.h"
#include "pager/view_file.h"
#include "store/note_store.h"
#include "users/seq_file.h"

namespace kobs {

// True when the board is shown to the user: any board but another user's mailbox, and
// "mailbox.general" only with #gmr on.
bool boardShownTo(const Config& config, const std::string& boardName, const std::string& userId);

// Writes the list into #tmp + view.name. With #new on, a board whose unread state is not
// known yet is opened (it stays the open board) and examined against the user's marks.
// 1 when written; 0 when the open board's files are not all open or the screen file cannot
// be written.
int writeBoardList(NoteStore& store, ViewFile& view, const std::string& userId, SeqFile& marks);

}  // namespace kobs
