// Placing the read cursor: every position the reader's moves come to rest on is checked
// here against the board's files.
#include "browse/article_cursor.h"

#include "browse/article_display.h"
#include "store/note_store.h"

namespace kobs {

std::optional<ArticlePlace> placeOfArticle(NoteStore& store, int32_t p) {
  // The range test comes before the read, so a negative position or one past the sorted part never
  // reaches noteRecordAt.
  if (p < 0 || p >= store.noteSortedCount()) return std::nullopt;
  std::optional<NoteRecord> article = store.noteRecordAt(p);
  if (!article) return std::nullopt;
  ArticlePlace place;
  place.note = p;
  place.index = store.indexPosition(article->basenote);
  if (place.index < 0) return std::nullopt;
  // A basenote is its own basenote record, so p serves; for a response such as 12/3, the record
  // 12/0 is looked up.
  place.basenote = article->response == 0 ? p : store.notePosition(article->basenote, 0);
  if (place.basenote < 0) return std::nullopt;
  std::optional<IndexRecord> basenote = store.indexRecordAt(place.index);
  if (!basenote) return std::nullopt;
  // Moved last, because the lookups above still read the article's numbers.
  place.article = std::move(*article);
  place.basenoteRecord = std::move(*basenote);
  return place;
}

std::optional<ArticlePlace> placeOfNumbers(NoteStore& store, int32_t basenote, int32_t response) {
  int32_t p = store.notePosition(basenote, response);
  if (p < 0) return std::nullopt;
  return placeOfArticle(store, p);
}

int showPlace(NoteStore& store, ViewFile& view, const ArticlePlace& place) {
  // showArticle is not handed the place, so all five store fields must be set before the call.
  store.noteCursor = place.note;
  store.basenoteCursor = place.basenote;
  store.indexCursor = place.index;
  store.currentNote = place.article;
  store.currentIndex = place.basenoteRecord;
  return showArticle(store, view);
}

bool ShowableBasenotes::showable(int32_t basenote) {
  // Without known_, a first call for basenote 0 would match the initial number_ and answer false
  // unchecked. Nothing resets the answer, so use a new object once the board's records change.
  if (known_ && number_ == basenote) return answer_;
  known_ = true;
  number_ = basenote;
  answer_ = store_.indexPosition(basenote) >= 0 && store_.notePosition(basenote, 0) >= 0;
  return answer_;
}

}  // namespace kobs
