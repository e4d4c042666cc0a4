// The senders' basenotes of mailbox boards, by a scan and by a table kept per board.
#include "import/mailbox_senders.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "store/index_record.h"

namespace kobs {

namespace {

// Basenote numbers from here on are archive notes: never the largest a new one follows.
constexpr int32_t kArchiveNumbers = 10000;

// Index records read at once while a table is filled.
constexpr int32_t kChunk = 256;

}  // namespace

SenderBasenote scanForSender(NoteStore& store, const std::string& author) {
  SenderBasenote s;
  for (int32_t k = 0; k < store.indexRecordCount(); ++k) {
    if (!store.readIndexRecord(k)) continue;
    const IndexRecord& r = store.currentIndex;
    if (r.number < kArchiveNumbers && r.number > s.largest) s.largest = r.number;
    if (r.author == author) {
      s.found = true;
      s.number = r.number;
      s.responseCount = r.responseCount;
      break;
    }
  }
  return s;
}

bool MailboxSenders::takeIn(NoteStore& store, Board& board) {
  const int32_t count = store.indexRecordCount();
  const size_t length = store.indexRecordLength();
  std::string bytes;
  while (board.records < count) {
    const int32_t n = std::min(kChunk, count - board.records);
    if (!store.readIndexRecords(board.records, n, &bytes) || bytes.size() != static_cast<size_t>(n) * length) return false;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t position = board.records + i;
      IndexRecord r = IndexRecord::parse(std::string_view(bytes).substr(static_cast<size_t>(i) * length, length),
                                         store.openBoardWide());
      if (r.number < kArchiveNumbers && r.number > board.largest) board.largest = r.number;
      auto [sender, firstOfAuthor] = board.senders.try_emplace(r.author, Entry{r.number, r.responseCount});
      auto [basenote, firstOfNumber] = board.numbers.try_emplace(r.number, Basenote{position, 0, nullptr});
      ++basenote->second.count;
      if (firstOfAuthor && firstOfNumber) basenote->second.sender = &sender->second;
    }
    board.records += n;
  }
  return true;
}

bool MailboxSenders::reread(NoteStore& store, const Basenote& basenote, int32_t number) {
  // Just written: read from what the store holds in memory, the two numbers alone.
  std::string_view bytes;
  if (!store.viewIndexRecord(basenote.position, &bytes)) return false;
  const IndexCounts record = IndexRecord::parseCounts(bytes, store.openBoardWide());
  // A basenote renumbered (moved to an archive number) changes more than the table follows.
  if (record.number != number) return false;
  // Only the first record of its author is looked at.
  if (basenote.sender) basenote.sender->responseCount = record.responseCount;
  return true;
}

MailboxSenders::Board* MailboxSenders::openBoard(NoteStore& store, bool make) {
  if (last_ && store.openBoardName == lastName_) return last_;
  if (make) {
    last_ = &boards_[store.openBoardName];
  } else {
    auto it = boards_.find(store.openBoardName);
    if (it == boards_.end()) return nullptr;
    last_ = &it->second;
  }
  lastName_ = store.openBoardName;
  return last_;
}

void MailboxSenders::forgetOpenBoard(NoteStore& store) {
  boards_.erase(store.openBoardName);
  last_ = nullptr;
}

SenderBasenote MailboxSenders::find(NoteStore& store, const std::string& author) {
  Board& board = *openBoard(store, true);
  // The board was opened afresh (and may have been sorted), or something else wrote to it.
  if (board.revision == 0 || board.revision != store.indexRevision()) board = Board();
  if (!takeIn(store, board)) {
    forgetOpenBoard(store);
    return scanForSender(store, author);
  }
  board.revision = store.indexRevision();
  SenderBasenote s;
  s.largest = board.largest;
  if (auto sender = board.senders.find(author); sender != board.senders.end()) {
    s.found = true;
    s.number = sender->second.number;
    s.responseCount = sender->second.responseCount;
  }
  return s;
}

void MailboxSenders::stored(NoteStore& store, int32_t number) {
  Board* table = openBoard(store, false);
  if (!table) return;
  Board& board = *table;
  if (board.revision == 0 || board.revision == store.indexRevision()) return;  // nothing written
  // Storing under a basenote rewrites at most the one record of that number (its response
  // count; for a new basenote whose number is taken, maybe its number) and appends records.
  // Anything else, or a number that two records hold, is not followed: the board is read
  // again for its next mail.
  bool followed = !store.writeFailed();
  const int32_t before = board.records;
  const auto basenote = board.numbers.find(number);
  const bool numberHeld = basenote != board.numbers.end();
  if (followed && numberHeld) followed = basenote->second.count == 1 && reread(store, basenote->second, number);
  followed = followed && takeIn(store, board);
  // A number nobody held can only have been written as a new record.
  if (!numberHeld && board.records == before) followed = false;
  if (!followed) {
    forgetOpenBoard(store);
    return;
  }
  board.revision = store.indexRevision();
}

}  // namespace kobs
