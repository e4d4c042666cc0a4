// Choosing a board by its catalogue number, and the reader's moves over the open board:
// article by article, to a basenote or response by number, to the last response, to the
// next basenote, and back onto the board after a deletion.
//
// Every move clears the view's status first. A move that arrives writes the article into
// the screen file (showArticle) and answers its result; one that cannot move leaves its
// one-line message in the status, keeps the cursor and the current records as they were,
// and answers 1 (the reader goes on showing the same article). With the board's files not
// open nothing moves and the answer is 1 (0 for openFirstArticle and showAgain).
#pragma once

#include <cstdint>

#include "pager/view_file.h"

namespace kobs {

class NoteStore;

// Catalogue record k becomes the pending record and is selected (selectBoard); its unread
// state goes back to unknown. 0 when k is negative or not below the catalogue count.
int selectBoardByNumber(NoteStore& store, int32_t k);
int selectFirstBoard(NoteStore& store);
// The board after the one last selected by number.
int selectNextBoard(NoteStore& store);

// The basenote of the board's first article. 0 when there is none to show.
int openFirstArticle(NoteStore& store, ViewFile& view);
// The next article in the note file, or "last article".
int nextArticle(NoteStore& store, ViewFile& view);
// From a response the article before it; from a basenote the previous basenote itself (not
// its last response). "first message" when there is none.
int previousArticle(NoteStore& store, ViewFile& view);
// The current article's basenote, or "already at BaseNote".
int basenoteOfArticle(NoteStore& store, ViewFile& view);
// Basenote n, or "#n not found".
int jumpToBasenote(NoteStore& store, ViewFile& view, int32_t n);
// Response n of the current basenote, or "res.n not found".
int jumpToResponse(NoteStore& store, ViewFile& view, int32_t n);
// The current basenote's last stored response, or "already at last".
int lastResponse(NoteStore& store, ViewFile& view);
// The next basenote, or "no next basenote".
int nextBasenote(NoteStore& store, ViewFile& view);
// After records were removed: the article now at the note cursor (the last one when the
// cursor lies behind the file), or the nearest one that can be shown. 0 when none is left.
int showAgain(NoteStore& store, ViewFile& view);

}  // namespace kobs
