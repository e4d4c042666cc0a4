// The list browser: the board list ("BOARD>> "), a board's note index ("INDEX>> "), a
// basenote's response index ("RESP_INDEX>> ") and the upload list ("UPLOAD>> ") are screen
// files of 2 header lines and one 79-column row per item, browsed alike with a selection
// bar: moves, pages, a jump to a typed number, the next row marked unread, the list's help.
// The kind is the first letter of the prompt; each kind reads its rows' numbers and unread
// marks from its own columns (counted from 0):
//
//   kind  number from  unread mark   help file
//   B     column 5     '+' col. 9    kobboard.hlp
//   I     column 5     '+' col. 9    kobindex.hlp
//   R     column 0     '+' col. 3    kobreidx.hlp
//   U     column 5     '+' col. 9    kobuplst.hlp
//
// Must stay true: the selection is always a row inside the window; the row the browser
// reports is the row the user saw selected, so the caller takes what it needs from that
// row's own record (a shown number may be cut, as an archive note's is).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "pager/pager.h"
#include "pager/view_file.h"
#include "platform/env.h"

namespace kobs {

inline constexpr std::string_view kBoardPrompt = "BOARD>> ";
inline constexpr std::string_view kIndexPrompt = "INDEX>> ";
inline constexpr std::string_view kResponseIndexPrompt = "RESP_INDEX>> ";
inline constexpr std::string_view kUploadPrompt = "UPLOAD>> ";

enum class ListKind : char { kBoard = 'B', kIndex = 'I', kResponse = 'R', kUpload = 'U' };

// The kind a prompt names (its first letter); kBoard for a prompt of no known kind.
ListKind listKindOf(std::string_view prompt);
// The number a row of the kind shows: decimal, read from the kind's column, leading blanks
// skipped, up to the first non-digit; 0 when there is none.
int32_t listRowNumber(std::string_view row, ListKind kind);
// True when the row carries the kind's unread mark.
bool listRowUnread(std::string_view row, ListKind kind);

// What a caller adds to the browser.
struct ListHooks {
  // Key '@' in the board list and the note index: shows the upload list over the screen;
  // the browser then paints its list afresh. Unset: '@' is ignored.
  std::function<void()> uploadList;
};

// Browses the list in the view's screen file under `prompt`, the selection starting on the
// first row whose number is at least `start` (start 0 or less, or no such row: the first
// row), and returns the key that ended it:
//   Enter (13), 'l'          a row was chosen: view.status holds its first 20 bytes (and,
//                            after a typed number, what was typed behind them)
//   4, 27, 'Q', 'q', 'z'     left ('\' answers 27)
//   'W', 'w' (kind I); 'D', 'Z', 'e' (kind U)
//   0                        the screen file could not be opened
// Unless the key is Enter or 'l', or the kind is U, view.status is cleared. When chosenRow
// is given it receives the index (from 0) of the row selected when the browser ended, or
// -1 when there was none.
int browseList(Pager& pager, ViewFile& view, std::string_view prompt, int32_t start,
               int32_t* chosenRow = nullptr, const ListHooks& hooks = {});

// Asks for a number on the prompt line ("Number:" with a typed digit `*key` already in
// it, "BaseNote:" otherwise) and looks for the first row of the open list `file` whose
// column-5 number equals it. Found: view.status = the row's first 20 bytes followed by at
// most 19 bytes of the input, *key = Enter, *row (when given) = the row's index; 1.
// Otherwise 0 and nothing changes.
int jumpToNumber(Pager& pager, ViewFile& view, File& file, int* key, int32_t* row = nullptr);

}  // namespace kobs
