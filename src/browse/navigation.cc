// The reader's moves. Each finds its target by value, without touching the cursor, and
// only a target that can be shown moves it (article_cursor.h); the scans pass over
// records whose basenote is missing.
#include "browse/navigation.h"

#include <algorithm>
#include <optional>

#include "browse/article_cursor.h"
#include "browse/index_note_swap.h"
#include "platform/terminal.h"
#include "store/note_store.h"

namespace kobs {

namespace {

// The start every move makes: the status cleared, and whether the board can be read.
bool beginMove(NoteStore& store, ViewFile& view) {
  view.status.clear();
  return store.boardFilesOpen() != 0;
}

// The first position from `from` on, going by `step` (+1 or -1), whose article can be
// shown; nothing when the scan leaves the sorted part first.
std::optional<ArticlePlace> nearestShowable(NoteStore& store, int32_t from, int step) {
  ShowableBasenotes basenotes(store);
  for (int32_t p = from; p >= 0 && p < store.noteSortedCount(); p += step) {
    std::optional<NoteRecord> rec = store.noteRecordAt(p);
    if (!rec || !basenotes.showable(rec->basenote)) continue;
    if (std::optional<ArticlePlace> place = placeOfArticle(store, p)) return place;
  }
  return std::nullopt;
}

// The last position of the sorted part, from `from` on, that belongs to the basenote: the
// note file is in basenote order, so the basenote's records are one run. Found by steps
// that double from `from`, then halving, so that a short run costs reads near it only.
int32_t lastOfBasenote(NoteStore& store, int32_t from, int32_t basenote) {
  auto belongs = [&](int32_t p) {
    std::optional<NoteRecord> rec = store.noteRecordAt(p);
    return rec && rec->basenote == basenote;
  };
  const int32_t end = store.noteSortedCount();
  int32_t last = from;  // belongs, or is where the run is taken to start
  int64_t step = 1;
  int32_t beyond = end;  // does not belong (or the end)
  while (last + step < end) {
    int32_t probe = static_cast<int32_t>(last + step);
    if (!belongs(probe)) {
      beyond = probe;
      break;
    }
    last = probe;
    step *= 2;
  }
  int32_t lo = last + 1;
  int32_t hi = beyond - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (belongs(mid)) {
      last = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return last;
}

}  // namespace

int selectBoardByNumber(NoteStore& store, int32_t k) {
  if (k < 0 || k >= store.catalogCount()) return 0;
  // A deletion cut short puts the files of its board right before any board is read.
  if (Status st = recoverIndexNoteSwap(store.env(), store.paths()); !st) {
    store.messageSink().reportf("%s\n", st.message().c_str());
  }
  store.boardIndex = k;
  store.setUnreadState(k, kUnreadUnknown);
  if (!store.readCatalogRecord(k)) return 0;
  store.pendingCatalog = store.currentCatalog;
  return store.selectBoard();
}

int selectFirstBoard(NoteStore& store) { return selectBoardByNumber(store, 0); }

int selectNextBoard(NoteStore& store) { return selectBoardByNumber(store, store.boardIndex + 1); }

int openFirstArticle(NoteStore& store, ViewFile& view) {
  if (!beginMove(store, view)) return 0;
  std::optional<ArticlePlace> first = nearestShowable(store, 0, +1);
  if (!first) return 0;
  std::optional<ArticlePlace> basenote = placeOfArticle(store, first->basenote);
  if (!basenote) return 0;
  return showPlace(store, view, *basenote);
}

int nextArticle(NoteStore& store, ViewFile& view) {
  if (!beginMove(store, view)) return 1;
  std::optional<ArticlePlace> next = nearestShowable(store, std::max(0, store.noteCursor + 1), +1);
  if (!next) {
    view.status = "last article";
    return 1;
  }
  return showPlace(store, view, *next);
}

int previousArticle(NoteStore& store, ViewFile& view) {
  if (!beginMove(store, view)) return 1;
  int32_t from = std::min(store.noteCursor, store.noteSortedCount()) - 1;
  // From a response the article before it; from a basenote the own record of the basenote
  // the record before it belongs to.
  const bool fromResponse = store.currentNote.response != 0;
  std::optional<ArticlePlace> target;
  if (from >= 0) target = nearestShowable(store, from, -1);
  if (target && !fromResponse) target = placeOfArticle(store, target->basenote);
  if (!target) {
    view.status = "first message";
    return 1;
  }
  return showPlace(store, view, *target);
}

int basenoteOfArticle(NoteStore& store, ViewFile& view) {
  if (!beginMove(store, view)) return 1;
  if (store.currentNote.response == 0) {
    view.status = "already at BaseNote";
    return 1;
  }
  std::optional<ArticlePlace> basenote = placeOfArticle(store, store.basenoteCursor);
  if (!basenote || basenote->article.basenote != store.currentNote.basenote) {
    basenote = placeOfNumbers(store, store.currentNote.basenote, 0);
  }
  if (!basenote) {
    view.status = "already at BaseNote";
    return 1;
  }
  return showPlace(store, view, *basenote);
}

int jumpToBasenote(NoteStore& store, ViewFile& view, int32_t n) {
  if (!beginMove(store, view)) return 1;
  std::optional<ArticlePlace> basenote = placeOfNumbers(store, n, 0);
  if (!basenote) {
    view.status = formatText("#%ld not found", static_cast<long>(n));
    return 1;
  }
  return showPlace(store, view, *basenote);
}

int jumpToResponse(NoteStore& store, ViewFile& view, int32_t n) {
  if (!beginMove(store, view)) return 1;
  std::optional<ArticlePlace> response = placeOfNumbers(store, store.currentNote.basenote, n);
  if (!response) {
    view.status = formatText("res.%ld not found", static_cast<long>(n));
    return 1;
  }
  return showPlace(store, view, *response);
}

int lastResponse(NoteStore& store, ViewFile& view) {
  if (!beginMove(store, view)) return 1;
  std::optional<ArticlePlace> last;
  if (store.noteCursor >= 0 && store.noteCursor < store.noteSortedCount()) {
    last = placeOfArticle(store, lastOfBasenote(store, store.noteCursor, store.currentNote.basenote));
  }
  if (!last || last->article.response == store.currentNote.response) {
    view.status = "already at last";
    return 1;
  }
  return showPlace(store, view, *last);
}

int nextBasenote(NoteStore& store, ViewFile& view) {
  if (!beginMove(store, view)) return 1;
  // The index file lists the basenotes in the order of their own records in the note file.
  const std::vector<BasenoteEntry>& basenotes = store.basenotes();
  auto after = std::upper_bound(basenotes.begin(), basenotes.end(), store.currentNote.basenote,
                                [](int32_t n, const BasenoteEntry& e) { return n < e.number; });
  for (; after != basenotes.end(); ++after) {
    int32_t own = store.notePosition(after->number, 0);
    if (own <= store.noteCursor) continue;
    if (std::optional<ArticlePlace> next = placeOfArticle(store, own)) return showPlace(store, view, *next);
  }
  view.status = "no next basenote";
  return 1;
}

int showAgain(NoteStore& store, ViewFile& view) {
  if (!beginMove(store, view)) return 0;
  int32_t at = std::min(store.noteCursor, store.noteSortedCount() - 1);
  if (at < 0) return 0;
  std::optional<ArticlePlace> place = nearestShowable(store, at, +1);
  if (!place) place = nearestShowable(store, at - 1, -1);
  if (!place) return 0;
  return showPlace(store, view, *place);
}

}  // namespace kobs
