// The response index list. A basenote's records are one run of the note file behind its
// own record, so only that run is read, whatever the size of the board.
#include "browse/response_index.h"

#include <algorithm>
#include <optional>

#include "browse/list_columns.h"
#include "browse/navigation.h"
#include "pager/list_browser.h"
#include "pager/screen_file.h"
#include "browse/unread_mark.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "text/sjis.h"
#include "users/seq_file.h"

namespace kobs {

namespace {

// Text read for a preview at first: a row shows at most 54 bytes, but runs of blanks and
// control bytes may come first, when more is read.
constexpr int64_t kPreviewBytes = 512;
// The text file is read this much at a time: the texts of a basenote's articles often lie
// one after the other.
constexpr int64_t kWindowBytes = int64_t{64} << 10;

bool isBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }

// A stretch of the text file kept from one article to the next.
class TextWindow {
 public:
  explicit TextWindow(NoteStore& store) : store_(store) {}

  // The bytes of [offset, offset + size), or fewer when the file ends first.
  std::string_view bytes(int64_t offset, int64_t size) {
    if (offset < start_ || offset + size > start_ + static_cast<int64_t>(data_.size())) {
      start_ = offset;
      if (!store_.readText(offset, std::max(size, kWindowBytes), &data_)) data_.clear();
    }
    std::string_view all(data_);
    size_t from = static_cast<size_t>(offset - start_);
    if (from >= all.size()) return {};
    return all.substr(from, static_cast<size_t>(size));
  }

 private:
  NoteStore& store_;
  int64_t start_ = 0;
  std::string data_;
};

// The row of one article, before its padding to 79 bytes.
std::string responseRow(TextWindow& texts, const NoteRecord& r, char mark) {
  std::string date = r.date.size() > 3 ? r.date.substr(3) : std::string();
  std::string row = formatText("%3ld%c%5s %5s ", static_cast<long>(r.response), mark, date.c_str(), r.time.c_str());
  putColumn(row, r.author, 8);
  row += ' ';
  const size_t prefix = row.size();
  for (int64_t want = kPreviewBytes;; want *= 4) {
    std::string_view text = texts.bytes(r.offset, std::min(want, r.size));
    row.resize(prefix);
    appendPreview(row, text);
    const int64_t got = static_cast<int64_t>(text.size());
    if (row.size() >= kBodyLineBytes || got >= r.size || got < want) break;
  }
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
  ScreenFileWriter list(store.env(), store.config());
  if (!list.replace(view)) return 0;
  const CatalogRecord& board = store.pendingCatalog;
  const int32_t number = store.currentNote.basenote;
  const bool mailbox = store.isMailboxBoard();
  list.addHeaderLine(headerText(formatText("[ RESPONSE-INDEX ] %s (%s) Note %ld", board.boardTitle.c_str(),
                                           board.boardName.c_str(), static_cast<long>(number))));
  list.addHeaderLine(
      headerText(mailbox ? " No Date  Time  From" : " No Date  Time  Author   Title:" + store.currentIndex.title));
  const int32_t mark = marks.getMark(number);
  TextWindow texts(store);
  int32_t own = store.notePosition(number, 0);
  for (int32_t p = own; p >= 0 && p < store.noteSortedCount(); ++p) {
    std::optional<NoteRecord> r = store.noteRecordAt(p);
    if (!r || r->basenote != number) break;
    char c = unreadMark(mailbox, number, store.currentIndex.flag, mark, r->response > mark);
    list.addBodyLine(responseRow(texts, *r, c));
  }
  return list.finish(view) ? 1 : 0;
}

void showResponseIndex(NoteStore& store, ViewFile& view, SeqFile& marks, Pager& pager) {
  const int32_t basenote = store.currentNote.basenote;
  int32_t response = store.currentNote.response;
  if (writeResponseIndex(store, view, marks)) {
    // 'l' chooses the row as Enter does: the browser has left that row in the status.
    int key = browseList(pager, view, kResponseIndexPrompt, response);
    if (key == kKeyEnter || key == 'l') response = listRowNumber(view.status, ListKind::kResponse);
  }
  jumpToBasenote(store, view, basenote);
  jumpToResponse(store, view, response);
}

}  // namespace kobs
