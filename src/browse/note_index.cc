// The note index list. Rows are made by hand rather than by a format call each: a board's
// index can hold a hundred thousand basenotes.
#include "browse/note_index.h"

#include <algorithm>
#include <optional>

#include "browse/list_columns.h"
#include "pager/screen_file.h"
#include "browse/read_mark_walk.h"
#include "browse/unread_mark.h"
#include "store/note_store.h"
#include "users/seq_file.h"

namespace kobs {

namespace {

constexpr int32_t kArchiveModulus = 10000;
constexpr size_t kChoiceBytes = 20;  // what the list browser leaves of the chosen row

// "%*ld": the value right-aligned in `width` columns (wider when it needs more).
void putRightNumber(std::string& out, int64_t value, size_t width) {
  char digits[24];
  size_t n = 0;
  bool negative = value < 0;
  uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (negative) digits[n++] = '-';
  if (n < width) out.append(width - n, ' ');
  while (n) out += digits[--n];
}

// "%*s" of the date from its fourth byte on: mm/dd of yy/mm/dd, right-aligned in 5.
void putShortDate(std::string& out, std::string_view date) {
  std::string_view mmdd = date.size() > 3 ? date.substr(3) : std::string_view();
  if (mmdd.size() < 5) out.append(5 - mmdd.size(), ' ');
  out.append(mmdd);
}

template <typename Record>
char markOf(bool mailbox, const Record& r, int32_t mark) {
  return unreadMark(mailbox, r.number, r.flag, mark, r.responseCount > mark);
}

int32_t numberAtColumn(std::string_view text, size_t column) {
  size_t i = column;
  while (i < text.size() && text[i] == ' ') ++i;
  int64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < INT32_MAX / 10; ++i) n = n * 10 + (text[i] - '0');
  return static_cast<int32_t>(n);
}

}  // namespace

void appendNoteIndexRow(std::string& row, const IndexRecordView& r, char mark) {
  putShortDate(row, r.date);
  putRightNumber(row, r.number % kArchiveModulus, 4);
  row += mark;
  putColumn(row, r.author, 8);
  putRightNumber(row, r.responseCount, 3);
  row += ' ';
  putColumn(row, r.title, 57);
}

void appendNoteIndexRow(std::string& row, const IndexRecord& r, char mark) {
  appendNoteIndexRow(row, IndexRecordView{r.number, r.flag, r.date, r.author, r.responseCount, r.title}, mark);
}

int writeNoteIndex(NoteStore& store, ViewFile& view, SeqFile& marks) {
  view.status.clear();
  if (!store.boardFilesOpen()) return 0;
  ScreenFileWriter list(store.env(), store.config());
  if (!list.replace(view)) return 0;
  const CatalogRecord& board = store.pendingCatalog;
  list.addHeaderLine(headerText("[ INDEX ] " + board.boardTitle + " (" + board.boardName + ")"));
  const bool mailbox = store.isMailboxBoard();
  list.addHeaderLine(mailbox ? "Date   No From    Num Handle" : "Date   No Creator Res Title");
  ReadMarkWalk walk(marks);
  const size_t length = store.indexRecordLength();
  const bool wide = store.openBoardWide();
  constexpr int32_t kChunk = 4096;
  std::string bytes, rows;
  bool complete = true;
  for (int32_t first = 0; first < store.indexSortedCount(); first += kChunk) {
    if (!store.readIndexRecords(first, std::min(kChunk, store.indexSortedCount() - first), &bytes)) {
      complete = false;
      break;
    }
    // The rows of a run of records laid out here and handed over whole.
    rows.clear();
    int32_t n = 0;
    for (size_t at = 0; at + length <= bytes.size(); at += length, ++n) {
      std::string_view record = std::string_view(bytes).substr(at, length);
      size_t start = rows.size();
      // Most records are plain ASCII and are laid out from their bytes as they lie.
      IndexRecordView plain;
      if (IndexRecord::viewPlain(record, wide, &plain)) {
        appendNoteIndexRow(rows, plain, markOf(mailbox, plain, walk.markOf(plain.number)));
      } else {
        IndexRecord r = IndexRecord::parse(record, wide);
        appendNoteIndexRow(rows, r, markOf(mailbox, r, walk.markOf(r.number)));
      }
      endBodyLine(rows, start);
    }
    list.addLines(rows, n);
  }
  // A list that could not be read whole is not shown as if it were.
  if (!complete) return 0;
  return list.finish(view) ? 1 : 0;
}

int32_t noteIndexChoice(NoteStore& store, SeqFile& marks, std::string_view status, int32_t row) {
  const int32_t shown = numberAtColumn(status, 5);
  if (shown <= 0) return 0;
  std::string_view chosen = status.substr(0, std::min(status.size(), kChoiceBytes));
  // Whether the row of index record j is the row chosen.
  auto rowIsChosen = [&](size_t j) {
    std::optional<IndexRecord> r = store.indexRecordAt(static_cast<int32_t>(j));
    if (!r) return false;
    std::string text;
    appendNoteIndexRow(text, *r, markOf(store.isMailboxBoard(), *r, marks.getMark(r->number)));
    return text.compare(0, chosen.size(), chosen) == 0;
  };
  const std::vector<BasenoteEntry>& basenotes = store.basenotes();
  if (row >= 0 && static_cast<size_t>(row) < basenotes.size() && rowIsChosen(static_cast<size_t>(row))) {
    return basenotes[static_cast<size_t>(row)].number;
  }
  // The candidates in list order: the ordinary basenote, then the archive notes.
  for (size_t j = 0; j < basenotes.size(); ++j) {
    int32_t number = basenotes[j].number;
    if (number != shown && !(number >= kArchiveModulus && number % kArchiveModulus == shown)) continue;
    if (rowIsChosen(j)) return number;
  }
  // A row that matches no basenote (the board changed meanwhile): what its columns say.
  bool archive = status.size() > 9 && status[9] == '*';
  return archive ? shown + kArchiveModulus : shown;
}

}  // namespace kobs
