// Deletions as replacements of the board's index and note files (index_note_swap.h). The new files are written
// while the old ones are still open for reading, a run of records at a time; the store's
// files are closed only for the renames, and opened again whatever happened.
#include "browse/article_deletion.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

#include "browse/index_note_swap.h"
#include "store/note_store.h"

namespace kobs {

namespace {

constexpr int32_t kRecordsPerRead = 4096;

// Decides for each record whether it is kept; it may change a kept record in place.
using KeepRecord = std::function<bool(std::string& record, int32_t position)>;

// Writes the records of the board's index file (index set) or note file that `keep` keeps
// into the work file.
Status copyKept(NoteStore& store, bool index, File& to, const KeepRecord& keep) {
  const int32_t count = index ? store.indexRecordCount() : store.noteRecordCount();
  const size_t length = index ? store.indexRecordLength() : store.noteRecordLength();
  const std::string& board = store.openBoardName;
  std::string in, out, record;
  uint64_t written = 0;
  for (int32_t first = 0; first < count; first += kRecordsPerRead) {
    int32_t n = std::min(kRecordsPerRead, count - first);
    bool read = index ? store.readIndexRecords(first, n, &in) : store.readNoteRecords(first, n, &in);
    if (!read || in.size() != static_cast<size_t>(n) * length) {
      return Status::error(EIO, std::string("reading the ") + (index ? "index" : "note") + " file of board " + board);
    }
    out.clear();
    for (int32_t k = 0; k < n; ++k) {
      record.assign(in, static_cast<size_t>(k) * length, length);
      if (keep(record, first + k)) out += record;
    }
    if (!out.empty()) {
      if (Status st = to.writeAt(written, out.data(), out.size()); !st) return st;
    }
    written += out.size();
  }
  return Status::ok();
}

// Writes the new index and note files and puts them in place of the board's. The store's
// files are closed for the renames and opened again in any case.
int replaceIndexAndNotes(NoteStore& store, const KeepRecord& keepNote, const KeepRecord& keepIndex) {
  MessageSink& messages = store.messageSink();
  // A swap cut short before (the program was killed) is finished or undone first.
  if (Status st = recoverIndexNoteSwap(store.env(), store.paths()); !st) {
    messages.reportf("%s: nothing deleted\n", st.message().c_str());
    return 0;
  }
  IndexNoteSwap swap(store.env(), store.paths(), store.openBoardName);
  Status st = swap.create();
  // The note file first: keepNote may learn what keepIndex needs.
  if (st) st = copyKept(store, false, *swap.noteFile(), keepNote);
  if (st) st = copyKept(store, true, *swap.indexFile(), keepIndex);
  if (!st) {
    swap.discard();
    messages.reportf("%s: nothing deleted\n", st.message().c_str());
    return 0;
  }
  store.closeBoard();
  st = swap.commit();
  if (!st && swap.needsRecovery()) {
    // A rename failed after the commit mark: the new files are whole and on the disk, so
    // the recovery finishes the deletion, now or when the board is selected next.
    Status recovered = recoverIndexNoteSwap(store.env(), store.paths());
    if (!recovered) {
      // The board stays closed until then rather than be read half replaced.
      messages.reportf("%s: the deletion is finished when the board is selected next\n", st.message().c_str());
      return 0;
    }
    st = recovered;
  }
  store.openBoardFiles();
  if (!st) {
    messages.reportf("%s: nothing deleted\n", st.message().c_str());
    return 0;
  }
  return 1;
}

}  // namespace

int deleteResponse(NoteStore& store) {
  if (!store.boardFilesOpen()) return 0;
  const bool wide = store.openBoardWide();
  const int32_t basenote = store.currentNote.basenote;
  const int32_t response = store.currentNote.response;
  const int32_t indexAt = store.indexPosition(basenote);
  int32_t highest = -1;  // of the basenote's records that stay (its own record counts as 0)
  KeepRecord keepNote = [&](std::string& record, int32_t) {
    NoteRecord r = NoteRecord::parseNumbers(record, wide);
    if (r.basenote != basenote) return true;
    if (r.response == response) return false;
    highest = std::max(highest, r.response);
    return true;
  };
  KeepRecord keepIndex = [&](std::string& record, int32_t position) {
    if (position != indexAt || highest < 0) return true;
    if (IndexRecord::parseCounts(record, wide).responseCount > highest) {
      IndexRecord::setResponseCount(record, wide, highest);
    }
    return true;
  };
  return replaceIndexAndNotes(store, keepNote, keepIndex);
}

int deleteBasenote(NoteStore& store) {
  if (!store.boardFilesOpen()) return 0;
  const bool wide = store.openBoardWide();
  const int32_t number = store.currentIndex.number;
  KeepRecord keepNote = [&](std::string& record, int32_t) {
    return NoteRecord::parseNumbers(record, wide).basenote != number;
  };
  KeepRecord keepIndex = [&](std::string& record, int32_t) {
    return IndexRecord::parseCounts(record, wide).number != number;
  };
  return replaceIndexAndNotes(store, keepNote, keepIndex);
}

}  // namespace kobs
