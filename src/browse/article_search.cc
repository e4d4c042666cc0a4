// The search walks the note file a block of records at a time. Within a block a record is
// looked at closely only when the text occurs somewhere in its bytes (every field it is
// tested in is a stretch of those bytes) or when it is the own record of a basenote whose
// title holds the text; the titles are looked through once, before the walk. Keys are
// polled between blocks, so the cost of asking stays small on large boards.
#include "browse/article_search.h"

#include <string.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "browse/article_cursor.h"
#include "console/console.h"
#include "platform/terminal.h"
#include "store/note_store.h"

namespace kobs {

namespace {

constexpr int32_t kBlockRecords = 4096;

// Where a record's fields are read back, a control byte becomes '_': a text holding '_'
// may therefore match a field whose bytes do not hold it.
bool bytesMayHide(std::string_view text) { return text.find('_') != std::string_view::npos; }

// The indexes (ascending) of the records of these bytes that hold the text. An occurrence
// that runs over into the next record names the first; the close test rejects it.
void recordsHolding(std::string_view bytes, size_t length, std::string_view text, std::vector<int32_t>* out) {
  out->clear();
  size_t at = 0;
  while (at < bytes.size()) {
    const void* hit = text.empty() ? bytes.data() + at
                                   : memmem(bytes.data() + at, bytes.size() - at, text.data(), text.size());
    if (!hit) break;
    size_t offset = static_cast<size_t>(static_cast<const char*>(hit) - bytes.data());
    size_t record = offset / length;
    out->push_back(static_cast<int32_t>(record));
    at = (record + 1) * length;
  }
}

// The numbers of the basenotes (sorted part of the index file) whose title holds the text.
std::vector<int32_t> basenotesTitled(NoteStore& store, std::string_view text) {
  std::vector<int32_t> numbers;
  const size_t length = store.indexRecordLength();
  const bool wide = store.openBoardWide();
  const bool everyRecord = bytesMayHide(text);
  std::string bytes;
  std::vector<int32_t> hits;
  for (int32_t first = 0; first < store.indexSortedCount(); first += kBlockRecords) {
    if (!store.readIndexRecords(first, std::min(kBlockRecords, store.indexSortedCount() - first), &bytes)) break;
    std::string_view all(bytes);
    auto test = [&](size_t k) {
      IndexRecord r = IndexRecord::parse(all.substr(k * length, length), wide);
      if (r.title.find(text) != std::string::npos) numbers.push_back(r.number);
    };
    if (everyRecord) {
      for (size_t k = 0; k * length < all.size(); ++k) test(k);
    } else {
      recordsHolding(all, length, text, &hits);
      for (int32_t k : hits) test(static_cast<size_t>(k));
    }
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// The message for the first field of the article that holds the text; nullptr for none.
const char* fieldHolding(const NoteRecord& r, std::string_view text, bool titled) {
  if (r.author.find(text) != std::string::npos) return "find author";
  if (r.handle.find(text) != std::string::npos) return "find handle";
  if (r.date.find(text) != std::string::npos) return "find date";
  if (r.time.find(text) != std::string::npos) return "find time";
  if (r.response == 0 && titled) return "find title";
  return nullptr;
}

struct Find {
  ArticlePlace place;
  const char* message = nullptr;
};

class BoardSearch {
 public:
  BoardSearch(NoteStore& store, std::string_view text, int step, KeyPoll& keys)
      : store_(store), text_(text), step_(step), keys_(keys), titled_(basenotesTitled(store, text)) {}

  // The nearest find from position `from` on in the search's direction.
  std::optional<Find> from(int32_t from) {
    const int32_t count = store_.noteSortedCount();
    bool first = true;
    for (int32_t p = from; p >= 0 && p < count;) {
      if (!first && keys_.keyPressed()) {
        interrupted_ = true;
        return std::nullopt;
      }
      first = false;
      int32_t lo = step_ > 0 ? p : std::max(0, p - kBlockRecords + 1);
      int32_t hi = step_ > 0 ? std::min(count, p + kBlockRecords) : p + 1;  // [lo, hi)
      if (std::optional<Find> f = inBlock(lo, hi)) return f;
      p = step_ > 0 ? hi : lo - 1;
    }
    return std::nullopt;
  }

  bool interrupted() const { return interrupted_; }

 private:
  std::optional<Find> inBlock(int32_t lo, int32_t hi) {
    const size_t length = store_.noteRecordLength();
    const bool wide = store_.openBoardWide();
    if (!store_.readNoteRecords(lo, hi - lo, &bytes_)) return std::nullopt;
    std::string_view all(bytes_);
    const int32_t n = static_cast<int32_t>(all.size() / length);
    candidates_.clear();
    if (bytesMayHide(text_)) {
      for (int32_t k = 0; k < n; ++k) candidates_.push_back(k);
    } else {
      recordsHolding(all, length, text_, &candidates_);
      if (!titled_.empty()) {
        for (int32_t k = 0; k < n; ++k) {
          NoteRecord r = NoteRecord::parseNumbers(all.substr(static_cast<size_t>(k) * length, length), wide);
          if (r.response == 0 && isTitled(r.basenote)) candidates_.push_back(k);
        }
        std::sort(candidates_.begin(), candidates_.end());
      }
    }
    if (step_ < 0) std::reverse(candidates_.begin(), candidates_.end());
    for (int32_t k : candidates_) {
      NoteRecord r = NoteRecord::parse(all.substr(static_cast<size_t>(k) * length, length), wide);
      const char* message = fieldHolding(r, text_, isTitled(r.basenote));
      if (!message) continue;
      if (std::optional<ArticlePlace> place = placeOfArticle(store_, lo + k)) return Find{std::move(*place), message};
    }
    return std::nullopt;
  }

  bool isTitled(int32_t basenote) const { return std::binary_search(titled_.begin(), titled_.end(), basenote); }

  NoteStore& store_;
  std::string_view text_;
  int step_;
  KeyPoll& keys_;
  std::vector<int32_t> titled_;
  std::string bytes_;
  std::vector<int32_t> candidates_;
  bool interrupted_ = false;
};

}  // namespace

bool ConsoleKeyPoll::keyPressed() {
  if (!console().isInteractive() || !console_.keyWaiting()) return false;
  (void)console_.readKey();
  return true;
}

int searchArticles(NoteStore& store, ViewFile& view, std::string_view text, int key, KeyPoll& keys) {
  view.status.clear();
  if (!store.boardFilesOpen()) return 1;
  const int32_t basenote = store.currentNote.basenote;
  const int32_t response = store.currentNote.response;
  const int step = key == ']' ? +1 : -1;
  BoardSearch search(store, text, step, keys);
  if (std::optional<Find> found = search.from(store.noteCursor + step)) {
    view.status = found->message;
    return showPlace(store, view, found->place);
  }
  if (std::optional<ArticlePlace> here = placeOfNumbers(store, basenote, response)) showPlace(store, view, *here);
  view.status = search.interrupted() ? "user about" : "can't find";
  return 0;
}

}  // namespace kobs
