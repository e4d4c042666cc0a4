// Next unread: a pass over the basenotes from the current one, with the marks walked
// alongside (read_mark_walk.h); only a basenote that counts as unread has its note records
// read.
#include "browse/next_unread.h"

#include <optional>

#include "browse/article_cursor.h"
#include "browse/read_mark_walk.h"
#include "store/note_store.h"
#include "users/read_mark_record.h"
#include "users/seq_file.h"

namespace kobs {

namespace {

enum class Start {
  kHereAtBasenote,      // the current basenote included, its own record is a find
  kNextBasenote,        // from the next basenote, responses only
  kHereAtResponses,     // the current basenote included, responses only
};

// The first record of the basenote's responses (from its own record at `own`) above the
// mark, or the own record itself when it counts; -1 when there is none.
int32_t firstUnreadOf(NoteStore& store, int32_t number, int32_t own, int32_t mark, bool ownCounts) {
  if (ownCounts) return own;
  for (int32_t p = own + 1; p < store.noteSortedCount(); ++p) {
    std::optional<NoteRecord> rec = store.noteRecordAt(p);
    if (!rec || rec->basenote != number || rec->response == 0) return -1;
    if (rec->response > mark) return p;
  }
  return -1;
}

int moveToUnread(NoteStore& store, ViewFile& view, SeqFile& marks, Start start) {
  view.status.clear();
  if (!store.boardFilesOpen()) return 1;
  const int32_t current = store.currentNote.basenote;
  const std::vector<BasenoteEntry>& basenotes = store.basenotes();
  ReadMarkWalk walk(marks);
  size_t j = static_cast<size_t>(std::max(0, store.indexCursor + (start == Start::kNextBasenote ? 1 : 0)));
  const BasenoteEntry* entries = basenotes.data();
  for (; j < basenotes.size(); ++j) {
    const BasenoteEntry& e = entries[j];
    // Most basenotes of a board that has been read are passed over here.
    if (e.responseCount <= 0) continue;
    int32_t mark = walk.markOf(e.number);
    if (mark == ReadMarkRecord::kDropped || e.responseCount <= mark) continue;
    int32_t own = store.notePosition(e.number, 0);
    if (own < 0) continue;
    int32_t found = firstUnreadOf(store, e.number, own, mark, start == Start::kHereAtBasenote);
    if (found < 0) continue;
    // A move to another basenote arrives at the basenote itself.
    std::optional<ArticlePlace> place = placeOfArticle(store, e.number == current ? found : own);
    if (place) return showPlace(store, view, *place);
  }
  if (std::optional<ArticlePlace> here = placeOfNumbers(store, current, store.currentNote.response)) {
    showPlace(store, view, *here);
  }
  view.status = "no unread article";
  return 0;
}

}  // namespace

int nextUnread(NoteStore& store, ViewFile& view, SeqFile& marks, bool fromHere) {
  return moveToUnread(store, view, marks, fromHere ? Start::kHereAtBasenote : Start::kNextBasenote);
}

int nextUnreadResponse(NoteStore& store, ViewFile& view, SeqFile& marks) {
  return moveToUnread(store, view, marks, Start::kHereAtResponses);
}

}  // namespace kobs
