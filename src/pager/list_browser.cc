// The list browser (see list_browser.h).
//
// Must stay true: 0 <= cursor <= L - 3 before every page shown, so the row the user sees
// selected is row top + cursor of the list, the one reported.
#include "pager/list_browser.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "pager/screen_file.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// openChosenRow looks for a "/" from byte 20 of the status on, so the part taken from the row must
// not be longer than this.
constexpr size_t kSelectionStatusBytes = 20;
constexpr size_t kTypedSuffixBytes = 19;
constexpr size_t kHeaderReadBytes = 98;
// Rows are read in pieces of this many when the whole list is gone through.
constexpr int32_t kRowsPerRead = 4096;

int numberColumn(ListKind kind) { return kind == ListKind::kResponse ? 0 : 5; }
// The mark stands right behind the number. In an upload row column 9 is a blank, so no row there
// counts as unread and 'l' finds nothing.
int markColumn(ListKind kind) { return kind == ListKind::kResponse ? 3 : 9; }

// A decimal number at the start of the text, leading blanks skipped; 0 when there is none.
// Numbers too large for 32 bits stand at the largest one.
int32_t leadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // 64 bits wide, so that the step past the 32-bit limit can't overflow before the test below sees
  // it. Reading stops at the first non-digit: "12/3" gives 12.
  int64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(n);
}

std::string_view helpFileOf(ListKind kind) {
  switch (kind) {
    case ListKind::kBoard: return kBoardHelpFile;
    case ListKind::kIndex: return kIndexHelpFile;
    case ListKind::kResponse: return kResponseIndexHelpFile;
    case ListKind::kUpload: return kUploadHelpFile;
  }
  return kBoardHelpFile;
}

// The list's rows in the open screen file, read by index from 0.
class ListRows {
 public:
  // A view whose file could not be written has lineCount 0, which arrives here as -2 and counts as
  // no rows.
  ListRows(File& file, int32_t count) : file_(file), count_(std::max<int32_t>(0, count)) {
    // Past the two header lines, read as the pager reads them.
    std::string head(2 * (kHeaderReadBytes + 1), '\0');
    size_t got = 0;
    if (!file_.readAt(0, head.data(), head.size(), &got)) got = 0;
    size_t at = 0;
    // Header lines vary in length while rows do not, so only these are scanned for their ends. A
    // line without a newline in its first 98 bytes ends there. Headers of 40 and 30 bytes,
    // newlines included, put the first row at byte 70.
    for (int i = 0; i < kListHeaderLines && at < got; ++i) {
      size_t end = head.find('\n', at);
      size_t limit = std::min(got, at + kHeaderReadBytes);
      at = end != std::string::npos && end < limit ? end + 1 : limit;
    }
    bodyStart_ = at;
  }

  int32_t count() const { return count_; }

  // Row k as stored (79 bytes); empty when it cannot be read.
  std::string row(int32_t k) {
    std::string line(kBodyLineBytes, '\0');
    size_t got = 0;
    if (k < 0 || !file_.readAt(offsetOf(k), line.data(), line.size(), &got)) got = 0;
    line.resize(got);
    return line;
  }

  // The first row from `from` on (wrapping round when `wrap`) for which test is true;
  // -1 when none. Rows are read in large pieces, so a list of any length is gone through
  // quickly.
  template <typename Test>
  int32_t find(int32_t from, bool wrap, Test test) {
    // An empty list gives a span of 0, so the loop with its remainder by count_ is never entered.
    int32_t span = wrap ? count_ : count_ - from;
    std::string piece;
    for (int32_t done = 0; done < span;) {
      int32_t k = (from + done) % count_;
      // A piece also stops at the end of the list, so it is always one run of bytes in the file.
      // With 5000 rows, from 3000 and wrapping, the pieces are rows 3000 to 4999 and then 0 to
      // 2999.
      int32_t n = std::min({kRowsPerRead, span - done, count_ - k});
      piece.assign(static_cast<size_t>(n) * kBodyLineLength, '\0');
      size_t got = 0;
      if (!file_.readAt(offsetOf(k), piece.data(), piece.size(), &got)) return -1;
      for (int32_t i = 0; i < n; ++i) {
        size_t at = static_cast<size_t>(i) * kBodyLineLength;
        // The file holds fewer rows than the view claims; the search ends as if nothing matched.
        if (at >= got) return -1;
        if (test(std::string_view(piece).substr(at, std::min<size_t>(kBodyLineBytes, got - at)))) return k + i;
      }
      done += n;
    }
    return -1;
  }

 private:
  uint64_t offsetOf(int32_t k) const { return bodyStart_ + static_cast<uint64_t>(k) * kBodyLineLength; }

  File& file_;
  int32_t count_;
  uint64_t bodyStart_ = 0;
};

bool isDigitKey(int key) { return key >= '1' && key <= '9'; }

}  // namespace

ListKind listKindOf(std::string_view prompt) {
  switch (prompt.empty() ? 'B' : prompt[0]) {
    case 'I': return ListKind::kIndex;
    case 'R': return ListKind::kResponse;
    case 'U': return ListKind::kUpload;
    default: return ListKind::kBoard;
  }
}

int32_t listRowNumber(std::string_view row, ListKind kind) {
  size_t column = static_cast<size_t>(numberColumn(kind));
  return row.size() > column ? leadingNumber(row.substr(column)) : 0;
}

bool listRowUnread(std::string_view row, ListKind kind) {
  size_t column = static_cast<size_t>(markColumn(kind));
  return row.size() > column && row[column] == '+';
}

// Returns 1 with the key turned into Enter and the status and row set, or 0 with all three
// untouched, so the browser simply stays where it was. A digit key becomes the first character of
// the typed number.
int jumpToNumber(Pager& pager, ViewFile& view, File& file, int* key, int32_t* row) {
  std::string typed;
  std::string_view prompt = "BaseNote:";
  if (isDigitKey(*key)) {
    typed.push_back(static_cast<char>(*key));
    prompt = "Number:";
  }
  pager.console().promptLine(typed, prompt);
  int32_t wanted = leadingNumber(typed);
  // Covers empty input, text that doesn't start with a number, and 0 itself.
  if (wanted == 0) return 0;
  ListRows rows(file, view.lineCount - kListHeaderLines);
  int32_t found = rows.find(0, false, [wanted](std::string_view r) {
    return listRowNumber(r, ListKind::kBoard) == wanted;  // column 5, in every kind that jumps
  });
  if (found < 0) return 0;
  // What was typed follows the row, so "12/3" finds row number 12 and still hands "/3" to
  // openChosenRow as the response.
  view.status = std::string(cutToWidth(rows.row(found), kSelectionStatusBytes)) +
                std::string(cutToWidth(typed, kTypedSuffixBytes));
  *key = kKeyEnter;
  if (row) *row = found;
  return 1;
}

// Returns the key that ended the list, or 0 with an empty status and row -1 when the screen file
// can't be opened. Rows count from 0 behind the header lines, and the selected one is always top +
// cursor.
int browseList(Pager& pager, ViewFile& view, std::string_view prompt, int32_t start, int32_t* chosenRow,
               const ListHooks& hooks) {
  const ListKind kind = listKindOf(prompt);
  Console& console = pager.console();
  view.status.clear();
  if (chosenRow) *chosenRow = -1;
  std::unique_ptr<File> file;
  int key = 0;
  if (pager.env().openFile(screenFilePath(pager.config(), view.name), OpenMode::kRead, &file)) {
    console.moveCursor(1, 1);
    ListRows rows(*file, view.lineCount - kListHeaderLines);
    const int32_t count = rows.count();
    int32_t top = 0, cursor = 0;
    if (start > 0 && count > 0) {
      // The first number not below start is taken, so a number missing from the list selects the
      // next one: with 3, 7, 9 and start 5 it is 7. When none is found the first row stays
      // selected.
      int32_t found = rows.find(0, false, [&](std::string_view r) { return listRowNumber(r, kind) >= start; });
      if (found > 0) cursor = found;
    }
    int32_t chosen = -1;
    bool redraw = true;
    for (bool leave = false; !leave;) {
      // The selection is a row of the window (whose height may have changed).
      const int32_t last = pager.pageHeight() - 3;
      // Moving down or 'G' in an empty list gives -1: 2 lines - top 0 - 3.
      if (cursor < 0) cursor = 0;
      // Scrolls so that the same row stays selected: at height 24 a start on row 30 becomes top 9
      // and cursor 21.
      if (cursor > last) {
        top += cursor - last;
        cursor = last;
      }
      key = pager.showPage(*file, top, cursor, view, kListHeaderLines, prompt, &redraw);
      const int32_t height = pager.pageHeight();
      const int32_t lines = view.lineCount;
      chosen = top + cursor < count ? top + cursor : -1;
      switch (key) {
        case 'j': case kKeyDown:
          ++cursor;
          // Two of the lines are headers, so the last row has index lines - 3.
          if (top + cursor >= lines - 2) cursor = lines - top - 3;
          if (cursor > height - 3) {
            --cursor;
            ++top;
            if (top + height > lines) --top;
          }
          break;
        case 'k': case kKeyUp:
          if (--cursor < 0) {
            cursor = 0;
            top = std::max<int32_t>(0, top - 1);
          }
          break;
        case ' ': case kKeyRight:
          if (top + height < lines) {
            // A page shows height - 2 rows, so moving by height - 5 keeps three of them in view.
            // The cursor is then held at the last row: height 24, 30 lines, top 0 and cursor 20
            // give top 19 and cursor 8, row 27.
            top += height - 5;
            if (top + cursor >= lines - 2) cursor = lines - top - 3;
          }
          break;
        case kKeyBackspace:
          if (top > 0) top = std::max<int32_t>(0, top - (height + 5));
          break;
        case 'g':
          top = cursor = 0;
          break;
        case 'G':
          cursor = height - 3;
          top = lines - cursor - 3;
          // The list is shorter than the window. At height 24 with 10 lines top is -14, and the
          // cursor moves from 21 to 7, the last of 8 rows.
          if (top < 0) {
            cursor += top;
            top = 0;
          }
          break;
        case 'l': {
          // Also keeps the remainder by count below from dividing by zero.
          if (count == 0) break;
          std::string selected = rows.row(top + cursor);
          if (listRowUnread(selected, kind)) {
            view.status = std::string(cutToWidth(selected, kSelectionStatusBytes));
            leave = true;
            break;
          }
          // The search starts behind the selected row and wraps, so an unread row above it is
          // found last.
          int32_t k = rows.find((top + cursor + 1) % count, true, [kind](std::string_view r) {
            return listRowUnread(r, kind);
          });
          if (k < 0) break;
          // Scrolls no further than needed: a row above the window becomes its first, one below
          // its last, and otherwise the page stands still.
          if (top > k) {
            top = k;
          } else if (top + height - 3 < k) {  // below the window's last row
            top = k - (height - 3);
          }
          cursor = k - top;
          chosen = k;
          // On a full screen 'l' only moves the selection, and a second 'l' on the unread row
          // opens it. Otherwise it opens at once.
          if (!console.fullScreen()) {
            view.status = std::string(cutToWidth(rows.row(k), kSelectionStatusBytes));
            leave = true;
          }
          break;
        }
        case '?':
          pager.viewTextFile(pager.helpFilePath(helpFileOf(kind)), kHelpPrompt);
          redraw = true;
          break;
        case 'b':
          if (kind == ListKind::kIndex) leave = jumpToNumber(pager, view, *file, &key, &chosen) == 1;
          break;
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
          // Response rows carry their number at column 0, while jumpToNumber compares column 5, so
          // digits do nothing there.
          if (kind != ListKind::kResponse) leave = jumpToNumber(pager, view, *file, &key, &chosen) == 1;
          break;
        case 'W': case 'w':
          leave = kind == ListKind::kIndex;
          break;
        case 'D': case 'Z': case 'e':
          leave = kind == ListKind::kUpload;
          break;
        case '@':
          // Not offered in the upload list itself, so that window can't open a second one over
          // itself.
          if ((kind == ListKind::kBoard || kind == ListKind::kIndex) && hooks.uploadList) {
            hooks.uploadList();
            redraw = true;
          }
          break;
        case kKeyEndOfInput:
          key = kKeyCtrlD;  // nothing more will be typed: leave as Ctrl-D does
          leave = true;
          break;
        case kKeyCtrlD: case kKeyEnter: case kKeyEscape: case 'Q': case 'q': case 'z':
          leave = true;
          break;
        case '\\':
          key = kKeyEscape;
          leave = true;
          break;
        default:
          break;
      }
    }
    if (chosenRow) *chosenRow = chosen;
    // Closed before returning, since callers go on to rewrite or remove this screen file.
    file.reset();
    console.setAttribute(kAttrPlain);
  }
  // Other keys choose no row by text, so no stale row is left in the status. A caller that needs
  // the row after such a key, as browseNoteIndex does for 'W', takes it from chosenRow.
  if (key != kKeyEnter && key != 'l' && kind != ListKind::kUpload) view.status.clear();
  return key;
}

}  // namespace kobs
