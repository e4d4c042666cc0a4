// The notes store: catalogue, board selection, the open board's files, searches, and the
// sort at close. Every record passes through its record type's format and parse.
#include "store/note_store.h"

#include <algorithm>
#include <cerrno>

#include "store/record_sort.h"

namespace kobs {

namespace {

// A binary search's probes this many records apart or more read one record each rather
// than a block of them.
constexpr int64_t kFarProbe = 1024;

void reportCantOpen(MessageSink& sink, const std::string& path) { sink.reportf("Can't open '%s' file.\n", path.c_str()); }

// Bytes below 32 would not survive the trimming of the record's reader, so a name holding
// them could never be found again.
void replaceControlBytes(std::string& text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) c = '_';
  }
}

}  // namespace

NoteStore::NoteStore(Env& env, const Config& config)
    : env_(env), config_(config), paths_(config), sortBound_(kSortBufferBound) {}

NoteStore::~NoteStore() {
  closeBoard();
  catalog_.close();
  lock_.reset();
}

// --- The catalogue ---

CatalogOpen NoteStore::openCatalog() {
  if (!lock_) {
    Status st = env_.lockFile(paths_.lock(), &lock_);
    if (!st && (st.code() == EWOULDBLOCK || st.code() == EAGAIN)) {
      lockHeld_ = true;
      messages_->reportf("The notes store in '%s' is in use by another kobs.\n", paths_.logDir().c_str());
      return CatalogOpen::kLocked;
    }
    // Any other failure (a read-only log directory, say) leaves the store unlocked; the
    // catalogue open below reports what is wrong with the directory.
  }
  openBoardName.clear();
  catalog_.close();
  std::string path = paths_.catalog();
  if (!catalog_.open(env_, path, CatalogRecord::kLength)) {
    reportCantOpen(*messages_, path);
    return CatalogOpen::kFailed;
  }
  unread_.assign(static_cast<size_t>(catalog_.count()), kUnreadUnknown);
  return CatalogOpen::kOpened;
}

int NoteStore::readCatalogRecord(int32_t k) {
  std::string rec;
  if (!catalog_.read(k, &rec)) return 0;
  currentCatalog = CatalogRecord::parse(rec);
  return 1;
}

int NoteStore::writeCatalogRecord(int32_t k) {
  if (!catalog_.isOpen() || k < 0) return 0;
  // A record written past the end leaves blank records in between, as writing at that
  // position of the file would have.
  while (catalog_.count() < k) {
    CatalogRecord blank;
    if (!catalog_.write(catalog_.count(), blank.format())) return 0;
  }
  // Written through at once: a board whose files exist but whose catalogue record was lost
  // would hand its file number to the next new board.
  if (!catalog_.write(k, currentCatalog.format()) || !catalog_.flush()) return 0;
  if (unread_.size() < static_cast<size_t>(catalog_.count())) {
    unread_.resize(static_cast<size_t>(catalog_.count()), kUnreadUnknown);
  }
  return 1;
}

int NoteStore::unreadState(int32_t k) const {
  if (k < 0 || static_cast<size_t>(k) >= unread_.size()) return kUnreadUnknown;
  return unread_[static_cast<size_t>(k)];
}

void NoteStore::setUnreadState(int32_t k, int state) {
  if (k < 0) return;
  if (static_cast<size_t>(k) >= unread_.size()) unread_.resize(static_cast<size_t>(k) + 1, kUnreadUnknown);
  unread_[static_cast<size_t>(k)] = static_cast<int8_t>(state);
}

// --- Board selection and the board's files ---

int NoteStore::selectBoard() {
  replaceControlBytes(pendingCatalog.boardName);
  replaceControlBytes(pendingCatalog.boardTitle);
  replaceControlBytes(pendingCatalog.fileName);

  bool found = false;
  for (int32_t k = 0; k < catalogCount(); ++k) {
    if (!readCatalogRecord(k)) continue;
    if (currentCatalog.boardName != pendingCatalog.boardName || currentCatalog.boardTitle != pendingCatalog.boardTitle) {
      continue;
    }
    pendingCatalog.fileName = currentCatalog.fileName;
    if (currentCatalog.kind != pendingCatalog.kind) {
      currentCatalog = pendingCatalog;
      writeCatalogRecord(k);
    }
    found = true;
    break;
  }
  // The board opened last answers at once, even when its files were closed meanwhile.
  if (openBoardName == pendingCatalog.fileName) return 1;
  closeBoard();
  if (!found) {
    currentCatalog = pendingCatalog;
    writeCatalogRecord(catalogCount());
  }
  openBoardName = pendingCatalog.fileName;
  return openBoardFiles();
}

int NoteStore::openBoardFiles() {
  closeBoard();
  ++revision_;
  wide_ = isMailboxBoard();
  bool ok = true;
  std::string path = paths_.indexFile(openBoardName);
  if (!index_.open(env_, path, IndexRecord::length(wide_))) {
    reportCantOpen(*messages_, path);
    ok = false;
  }
  path = paths_.noteFile(openBoardName);
  if (!note_.open(env_, path, NoteRecord::length(wide_))) {
    reportCantOpen(*messages_, path);
    ok = false;
  }
  path = paths_.textFile(openBoardName);
  if (!text_.open(env_, path)) {
    reportCantOpen(*messages_, path);
    ok = false;
  }
  indexSorted_ = index_.count();
  noteSorted_ = note_.count();
  unsortedMarked_ = false;
  if (!ok) {
    closeBoard();
    return 0;
  }
  // A board closed without its sort (the program was killed, or the machine failed) is put
  // in order now, so that the searches over it stay right.
  if (env_.fileExists(paths_.unsortedMark(openBoardName))) {
    unsortedMarked_ = true;
    sortOpenBoardFiles(true);
  }
  return 1;
}

void NoteStore::markUnsorted() {
  if (unsortedMarked_) return;
  unsortedMarked_ = true;
  std::unique_ptr<File> mark;
  // Without the mark a crash before the sort would go unnoticed; the store still works.
  (void)env_.openFile(paths_.unsortedMark(openBoardName), OpenMode::kCreateTruncate, &mark);
}

void NoteStore::sortOpenBoardFiles(bool all) {
  bool ok = true;
  if (index_.isOpen()) {
    ok = index_.flush().isOk() && ok;
    if (all) indexSorted_ = 0;
    if (indexSorted_ != index_.count()) {
      ok = sortRecordFile(env_, *index_.file(), index_.count(), index_.length(), indexSorted_, paths_.sortTemp(),
                          sortBound_).complete && ok;
      index_.reload();
    }
    indexSorted_ = index_.count();
  }
  if (note_.isOpen()) {
    ok = note_.flush().isOk() && ok;
    if (all) noteSorted_ = 0;
    if (noteSorted_ != note_.count()) {
      ok = sortRecordFile(env_, *note_.file(), note_.count(), note_.length(), noteSorted_, paths_.sortTemp(),
                          sortBound_).complete && ok;
      note_.reload();
    }
    noteSorted_ = note_.count();
  }
  // The mark goes only once both files are known to be in order; otherwise the next open
  // sorts them again.
  if (ok && unsortedMarked_) {
    (void)env_.removeFile(paths_.unsortedMark(openBoardName));
    unsortedMarked_ = false;
  }
}

int NoteStore::closeBoard() {
  ++revision_;
  if (sortOnClose_ && (index_.isOpen() || note_.isOpen())) sortOpenBoardFiles(false);
  bool ok = true;
  if (index_.isOpen()) ok = index_.close().isOk() && ok;
  if (note_.isOpen()) ok = note_.close().isOk() && ok;
  if (text_.isOpen()) ok = text_.close().isOk() && ok;
  return ok ? 1 : 0;
}

int NoteStore::boardFilesOpen() const { return index_.isOpen() && note_.isOpen() && text_.isOpen() ? 1 : 0; }

// --- Records ---

int NoteStore::readIndexRecord(int32_t k) {
  std::string rec;
  if (!index_.read(k, &rec)) return 0;
  currentIndex = IndexRecord::parse(rec, wide_);
  return 1;
}

int NoteStore::writeIndexRecord(int32_t k) {
  if (!index_.isOpen() || k < 0 || k > index_.count()) return 0;
  std::string rec;
  if (!currentIndex.format(wide_, &rec)) return 0;
  ++revision_;
  if (!index_.write(k, rec)) return 0;
  if (k >= indexSorted_) markUnsorted();
  return 1;
}

int NoteStore::readNoteRecord(int32_t k) {
  std::string rec;
  if (!note_.read(k, &rec)) return 0;
  currentNote = NoteRecord::parse(rec, wide_);
  return 1;
}

int NoteStore::writeNoteRecord(int32_t k) {
  if (!note_.isOpen() || k < 0 || k > note_.count()) return 0;
  std::string rec;
  if (!currentNote.format(wide_, &rec)) return 0;
  if (!note_.write(k, rec)) return 0;
  if (k >= noteSorted_) markUnsorted();
  return 1;
}

void NoteStore::lowerIndexSortedCount(int32_t position) {
  if (position < 0 || position >= indexSorted_) return;
  ++revision_;
  indexSorted_ = position;
  if (indexSorted_ < index_.count()) markUnsorted();
}

void NoteStore::lowerNoteSortedCount(int32_t position) {
  if (position < 0 || position >= noteSorted_) return;
  noteSorted_ = position;
  if (noteSorted_ < note_.count()) markUnsorted();
}

// --- Searches ---

int NoteStore::findBasenote(int32_t number) {
  if (!index_.isOpen()) return 0;
  int32_t saved = indexCursor;
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(indexSorted_) - 1;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    if (!readIndexRecord(static_cast<int32_t>(mid))) break;
    if (currentIndex.number == number) {
      indexCursor = static_cast<int32_t>(mid);
      return 1;
    }
    if (currentIndex.number >= number) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  indexCursor = saved;
  readIndexRecord(indexCursor);
  return 0;
}

int NoteStore::findArticle(int32_t basenote, int32_t response) {
  if (!index_.isOpen() || !note_.isOpen()) return 0;
  int32_t savedNote = noteCursor;
  int32_t savedBasenote = basenoteCursor;
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(noteSorted_) - 1;
  int64_t match = -1;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    if (!readNoteRecord(static_cast<int32_t>(mid))) break;
    if (currentNote.basenote == basenote && currentNote.response == response) {
      match = mid;
      break;
    }
    bool greaterOrEqual = currentNote.basenote > basenote ||
                          (currentNote.basenote == basenote && currentNote.response >= response);
    if (greaterOrEqual) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  if (match >= 0) {
    for (int64_t m = match; m >= 0; --m) {
      if (!readNoteRecord(static_cast<int32_t>(m))) break;
      if (currentNote.response == 0) {
        noteCursor = static_cast<int32_t>(match);
        basenoteCursor = static_cast<int32_t>(m);
        readNoteRecord(noteCursor);
        return 1;
      }
    }
  }
  noteCursor = savedNote;
  basenoteCursor = savedBasenote;
  readNoteRecord(noteCursor);
  return 0;
}

// --- Reading without moving ---

std::optional<IndexRecord> NoteStore::indexRecordAt(int32_t k) {
  std::string rec;
  if (!index_.read(k, &rec)) return std::nullopt;
  return IndexRecord::parse(rec, wide_);
}

std::optional<NoteRecord> NoteStore::noteRecordAt(int32_t k) {
  std::string rec;
  if (!note_.read(k, &rec)) return std::nullopt;
  return NoteRecord::parse(rec, wide_);
}

bool NoteStore::readIndexRecords(int32_t first, int32_t n, std::string* bytes) {
  return index_.readRange(first, n, bytes);
}

bool NoteStore::readNoteRecords(int32_t first, int32_t n, std::string* bytes) {
  return note_.readRange(first, n, bytes);
}

int32_t NoteStore::notePosition(int32_t basenote, int32_t response) {
  if (!note_.isOpen()) return -1;
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(noteSorted_) - 1;
  std::string rec;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    // Far apart, the probes read their record alone; close together they share the block
    // cache's reads.
    bool far = hi - lo > kFarProbe;
    bool read = far ? note_.readRange(static_cast<int32_t>(mid), 1, &rec) && rec.size() == note_.length()
                    : note_.read(static_cast<int32_t>(mid), &rec);
    if (!read) return -1;
    NoteRecord r = NoteRecord::parseNumbers(rec, wide_);
    if (r.basenote == basenote && r.response == response) return static_cast<int32_t>(mid);
    if (r.basenote > basenote || (r.basenote == basenote && r.response >= response)) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

int32_t NoteStore::indexPosition(int32_t number) {
  // The table when it is there; otherwise the file, so that the first move on a board just
  // opened does not wait for the whole index file.
  const bool inTable = basenotesRevision_ == revision_;
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(inTable ? basenotes_.size() : indexSorted_) - 1;
  std::string rec;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    int32_t probed = 0;
    if (inTable) {
      probed = basenotes_[static_cast<size_t>(mid)].number;
    } else if (index_.read(static_cast<int32_t>(mid), &rec)) {
      probed = IndexRecord::parseCounts(rec, wide_).number;
    } else {
      return -1;
    }
    if (probed == number) return static_cast<int32_t>(mid);
    if (probed >= number) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

const std::vector<BasenoteEntry>& NoteStore::basenotes() {
  if (basenotesRevision_ == revision_) return basenotes_;
  basenotes_.clear();
  constexpr int32_t kChunk = 8192;
  std::string bytes;
  const size_t length = index_.length();
  for (int32_t first = 0; index_.isOpen() && first < indexSorted_; first += kChunk) {
    // What could not be read is read again at the next call.
    if (!index_.readRange(first, std::min(kChunk, indexSorted_ - first), &bytes)) return basenotes_;
    for (size_t at = 0; at + length <= bytes.size(); at += length) {
      IndexRecord r = IndexRecord::parseCounts(std::string_view(bytes).substr(at, length), wide_);
      basenotes_.push_back({r.number, r.responseCount});
    }
  }
  basenotesRevision_ = revision_;
  return basenotes_;
}

// --- The text file ---

bool NoteStore::appendText(std::string_view bytes) { return text_.append(bytes); }

bool NoteStore::readText(int64_t offset, int64_t size, std::string* out) { return text_.read(offset, size, out); }

}  // namespace kobs
