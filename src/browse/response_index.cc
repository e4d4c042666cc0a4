// The response index list. A basenote's records are one run of the note file behind its
// own record, so only that run is read, whatever the size of the board.
#include "browse/response_index.h"

#include <optional>

#include "browse/list_file.h"
#include "browse/unread_mark.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "text/sjis.h"
#include "users/seq_file.h"

namespace kobs {

namespace {

// Text read for a preview at a time: a row shows at most 54 bytes, but runs of blanks and
// control bytes may come first.
constexpr int64_t kPreviewChunk = 512;

bool isBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }

// The row of one article, before its padding to 79 bytes.
std::string responseRow(NoteStore& store, const NoteRecord& r, char mark) {
  std::string date = r.date.size() > 3 ? r.date.substr(3) : std::string();
  std::string row = formatText("%3ld%c%5s %5s ", static_cast<long>(r.response), mark, date.c_str(), r.time.c_str());
  putColumn(row, r.author, 8);
  row += ' ';
  std::string text;
  for (int64_t read = 0; row.size() < kBodyLineBytes && read < r.size; read += kPreviewChunk) {
    std::string piece;
    if (!store.readText(r.offset + read, std::min(kPreviewChunk, r.size - read), &piece) || piece.empty()) break;
    text += piece;
    std::string trial = row;
    appendPreview(trial, text);
    if (trial.size() >= kBodyLineBytes) break;
  }
  appendPreview(row, text);
  return row;
}

}  // namespace

void appendPreview(std::string& row, std::string_view text) {
  bool afterBlank = row.empty() || row.back() == ' ';
  for (size_t i = 0; i < text.size() && row.size() < kBodyLineBytes;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool fullWidthBlank = c == 0x81 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x40;
    if (isBlankOrControl(c) || fullWidthBlank) {
      if (!afterBlank) row += ' ';
      afterBlank = true;
      i += fullWidthBlank ? 2 : 1;
      continue;
    }
    afterBlank = false;
    if (isSjisLeadByte(c)) {
      bool whole = i + 1 < text.size() && isSjisTrailByte(static_cast<unsigned char>(text[i + 1]));
      if (!whole) {
        ++i;  // a lead byte without its trail byte shows nothing
        continue;
      }
      if (row.size() + 2 > kBodyLineBytes) break;
      row.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    row += static_cast<char>(c);
    ++i;
  }
}

int writeResponseIndex(NoteStore& store, ViewFile& view, SeqFile& marks) {
  view.status.clear();
  if (!store.boardFilesOpen()) return 0;
  ListFile list(store.env(), store.config().tempDir + view.name);
  if (!list.isOpen()) return 0;
  const CatalogRecord& board = store.pendingCatalog;
  const int32_t number = store.currentNote.basenote;
  const bool mailbox = store.isMailboxBoard();
  list.header(formatText("[ RESPONSE-INDEX ] %s (%s) Note %ld", board.boardTitle.c_str(), board.boardName.c_str(),
                         static_cast<long>(number)));
  list.header(mailbox ? " No Date  Time  From" : " No Date  Time  Author   Title:" + store.currentIndex.title);
  const int32_t mark = marks.getMark(number);
  int32_t own = store.notePosition(number, 0);
  for (int32_t p = own; p >= 0 && p < store.noteSortedCount(); ++p) {
    std::optional<NoteRecord> r = store.noteRecordAt(p);
    if (!r || r->basenote != number) break;
    char c = unreadMark(mailbox, number, store.currentIndex.flag, mark, r->response > mark);
    list.body(responseRow(store, *r, c));
  }
  if (!list.finish()) return 0;
  view.lineCount = list.lineCount();
  return 1;
}

}  // namespace kobs
