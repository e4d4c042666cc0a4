// Building the board list (see board_list.h).
//
// The user's marks are read in one pass for the whole list rather than board by board, and
// each board's index file in one read, so a store of a thousand boards lists in one read
// of the read-mark file and one of each index file. The boards examined are not opened as
// the store's open board (choosing a board opens it anyway), and a board examined gets no
// placeholder in the read marks until the user opens it.
#include "reader/board_list.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pager/screen_file.h"
#include "store/index_record.h"
#include "text/sjis.h"
#include "users/read_mark_record.h"

namespace kobs {

namespace {

constexpr std::string_view kMailboxPrefix = "mailbox.";

// The user's marks by board: for each board field (36 bytes), its (basenote, value) pairs
// in basenote order.
class MarkTable {
 public:
  explicit MarkTable(SeqFile& marks) : records_(marks.allRecords()) {
    const size_t len = ReadMarkRecord::kLength;
    for (size_t at = 0; at + len <= records_.size(); at += len) {
      std::string_view rec = std::string_view(records_).substr(at, len);
      auto& list = boards_[rec.substr(0, ReadMarkRecord::kBoardWidth)];
      list.emplace_back(ReadMarkRecord::basenoteOf(rec), ReadMarkRecord::valueOf(rec));
    }
    // The file is kept sorted; a damaged one must still give right answers.
    for (auto& [board, list] : boards_) {
      if (!std::is_sorted(list.begin(), list.end())) std::sort(list.begin(), list.end());
    }
  }

  // The marks of the board, or nothing.
  const std::vector<std::pair<int32_t, int32_t>>* of(const std::string& board) const {
    std::string padded;
    if (!ReadMarkRecord::boardField(board, &padded)) return nullptr;
    auto it = boards_.find(padded);
    return it == boards_.end() ? nullptr : &it->second;
  }

 private:
  std::string records_;
  std::unordered_map<std::string_view, std::vector<std::pair<int32_t, int32_t>>> boards_;
};

int32_t markOf(const std::vector<std::pair<int32_t, int32_t>>* marks, int32_t basenote) {
  if (marks == nullptr) return 0;
  auto it = std::lower_bound(marks->begin(), marks->end(), std::make_pair(basenote, INT32_MIN));
  return it != marks->end() && it->first == basenote ? it->second : 0;
}

// Whether one of the board's basenotes has more responses than the user's mark. The
// index file is read whole, past the store: opening each board as the open board would
// cost a look for its unsorted mark, a scan of the whole log directory, per board.
bool boardHasUnread(NoteStore& store, const CatalogRecord& board, const MarkTable& table) {
  std::string index;
  if (!readWholeFile(store.env(), store.paths().indexFile(board.fileName), &index)) return false;
  const bool wide = board.isMailbox();
  const size_t length = IndexRecord::length(wide);
  const auto* marks = table.of(board.boardName);
  for (size_t at = 0; at + length <= index.size(); at += length) {
    IndexRecord basenote = IndexRecord::parse(std::string_view(index).substr(at, length), wide);
    if (markOf(marks, basenote.number) < basenote.responseCount) return true;
  }
  return false;
}

std::string boardRow(int32_t number, bool unread, const CatalogRecord& board) {
  char head[16];
  std::snprintf(head, sizeof head, "%9d%c", static_cast<int>(number), unread ? '+' : ' ');
  return head + board.boardName + " [ " + board.boardTitle + " ]";
}

}  // namespace

bool boardShownTo(const Config& config, const std::string& boardName, const std::string& userId) {
  if (boardName.compare(0, kMailboxPrefix.size(), kMailboxPrefix) != 0) return true;
  std::string_view owner = std::string_view(boardName).substr(kMailboxPrefix.size());
  if (owner == userId) return true;
  return config.showGeneralMailbox && owner == "general";
}

int writeBoardList(NoteStore& store, ViewFile& view, const std::string& userId, SeqFile& marks) {
  view.status.clear();
  if (!store.boardFilesOpen()) return 0;
  ScreenFileWriter out(store.env(), store.config());
  if (!out.replace(view)) return 0;
  out.addHeaderLine("[ NOTES ]");
  out.addHeaderLine(" Notes-No Notes-name");
  const bool markNew = store.config().markNewBoards;
  std::unique_ptr<MarkTable> table;
  for (int32_t i = 0; i < store.catalogCount(); ++i) {
    if (!store.readCatalogRecord(i)) continue;
    CatalogRecord board = store.currentCatalog;
    if (!boardShownTo(store.config(), board.boardName, userId)) continue;
    if (markNew && store.unreadState(i) == kUnreadUnknown) {
      if (!table) table = std::make_unique<MarkTable>(marks);
      store.setUnreadState(i, kNoUnread);
      if (boardHasUnread(store, board, *table)) store.setUnreadState(i, kSomeUnread);
    }
    out.addBodyLine(boardRow(i + 1, store.unreadState(i) == kSomeUnread, board));
  }
  return out.finish(view) ? 1 : 0;
}

}  // namespace kobs
