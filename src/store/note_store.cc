// The notes store: catalogue, board selection, the open board's files, searches, and the
// sort at close. Every record passes through its record type's format and parse.
#include "store/note_store.h"

#include <algorithm>
#include <cerrno>

#include "store/board_file_name.h"
#include "store/board_replacement.h"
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

// Removes a file if it is there; whatever stands under the name goes, a link included.
Status removeIfThere(Env& env, const std::string& path) {
  Status st = env.removeFile(path);
  return st || st.code() == ENOENT ? Status::ok() : st;
}

}  // namespace

NoteStore::NoteStore(Env& env, const Config& config)
    : env_(env), config_(config), paths_(config), sortBound_(kSortBufferBound) {
  // Notes before their index lines, texts before their notes, each on the disk first.
  note_.setFlushFirst([this] { return flushTextToDisk(); });
  index_.setFlushFirst([this] { return flushNotesToDisk(); });
}

// Run before records behind the sorted part first reach their file: the unsorted mark is on
// the disk before them, so that a power loss cannot leave them unsorted and unmarked.
Status NoteStore::markOnDisk() {
  if (!unsortedMarked_ || markSynced_) return Status::ok();
  Status st = env_.syncDirectoryOf(paths_.unsortedMark(openBoardName));
  if (st) markSynced_ = true;
  return st;
}

Status NoteStore::flushTextToDisk() {
  Status st = markOnDisk();
  return st ? text_.sync() : st;
}

Status NoteStore::flushNotesToDisk() {
  Status st = markOnDisk();
  return st ? note_.sync() : st;
}

namespace {

// What a write that answered false met: the file's flush failure, or else a plain error.
Status writeFailureOf(const Status& last, const std::string& path) {
  return last ? Status::error(EIO, "write " + path) : last;
}

}  // namespace

// A record inside the file that cannot be read is a failure of the store, not a record
// that is missing: an import that took it for missing would store its article twice.
int NoteStore::readFailed(const RecordFile& file, int32_t k, const std::string& path) {
  if (k >= 0 && k < file.count()) fail(file.lastError() ? Status::error(EIO, "read " + path) : file.lastError());
  return 0;
}

bool NoteStore::fail(const Status& st) {
  if (failure_) failure_ = st;
  return false;
}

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
  failure_ = Status::ok();
  // One look at the directory: a replacement or sort cut short left "<file>?.tmp" behind.
  recoveryPending_ = env_.anyFileMatches(paths_.rebuildAny("*"));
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
  // A record that cannot be read is no board missing: taking it so would catalogue the
  // board a second time.
  if (!catalog_.read(k, &rec)) return readFailed(catalog_, k, paths_.catalog());
  currentCatalog = CatalogRecord::parse(rec);
  return 1;
}

int NoteStore::writeCatalogRecord(int32_t k) {
  if (!catalog_.isOpen() || k < 0 || writeFailed()) return 0;
  if (k < catalog_.count()) {
    if (!rewriteCatalogRecord(k, currentCatalog.format())) return 0;
    return 1;
  }
  // A record written past the end leaves blank records in between, as writing at that
  // position of the file would have.
  while (catalog_.count() < k) {
    CatalogRecord blank;
    if (!catalog_.write(catalog_.count(), blank.format())) return fail(writeFailureOf(catalog_.lastError(), paths_.catalog()));
  }
  // Written through at once, and on the disk before the board's files are made: a board
  // whose files exist but whose catalogue record was lost would hand its file number to the
  // next new board. A record cut short at the end is no record; the next append covers it.
  if (!catalog_.write(k, currentCatalog.format())) return fail(writeFailureOf(catalog_.lastError(), paths_.catalog()));
  if (Status st = catalog_.sync(); !st) return fail(st);
  if (unread_.size() < static_cast<size_t>(catalog_.count())) {
    unread_.resize(static_cast<size_t>(catalog_.count()), kUnreadUnknown);
  }
  return 1;
}

// A record inside the catalogue changes through a copy of the whole catalogue renamed over
// it, so that a crash leaves the record as it was or as it is meant to be.
bool NoteStore::rewriteCatalogRecord(int32_t k, const std::string& record) {
  const std::string path = paths_.catalog();
  std::string contents;
  Status st = catalog_.flush();
  if (st) st = readWholeFile(*catalog_.file(), &contents);
  size_t at = static_cast<size_t>(k) * CatalogRecord::kLength;
  if (st && at + record.size() > contents.size()) st = Status::error(EIO, "read " + path + ": shorter than its count");
  if (!st) return fail(st);
  contents.replace(at, record.size(), record);
  if (st = replaceWholeFile(env_, path, paths_.catalogWork(), contents); !st) return fail(st);
  catalog_.close();
  if (st = catalog_.open(env_, path, CatalogRecord::kLength); !st) return fail(st);
  return true;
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
  openFailure_ = Status::ok();
  if (!isGeneratedBoardFileName(openBoardName)) {
    openFailure_ = Status::error(EINVAL, "board file name '" + openBoardName + "' is not one this program makes");
    return 0;
  }
  if (recoveryPending_) {
    if (Status st = recoverBoardFiles(env_, paths_, openBoardName); !st) {
      openFailure_ = Status::error(st.code(), st.message() + ": board " + openBoardName + " left as it is");
      return 0;
    }
  }
  bool ok = true;
  auto opened = [&](const std::string& path, const Status& st) {
    if (st) return;
    reportCantOpen(*messages_, path);
    if (ok) openFailure_ = st;
    ok = false;
  };
  std::string path = paths_.indexFile(openBoardName);
  opened(path, index_.open(env_, path, IndexRecord::length(wide_)));
  path = paths_.noteFile(openBoardName);
  opened(path, note_.open(env_, path, NoteRecord::length(wide_)));
  path = paths_.textFile(openBoardName);
  opened(path, text_.open(env_, path));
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
    markSynced_ = true;  // found there: it survived whatever came before
    sortOpenBoardFiles(true);
  }
  return 1;
}

void NoteStore::markUnsorted() {
  if (unsortedMarked_) return;
  unsortedMarked_ = true;
  // Made before any record behind the sorted part reaches the file: without it a crash
  // before the sort would go unnoticed, and later searches would miss those records.
  markSynced_ = false;
  std::unique_ptr<File> mark;
  Status st = env_.openFile(paths_.unsortedMark(openBoardName), OpenMode::kCreateNew, &mark);
  if (!st && st.code() != EEXIST) fail(st);
}

// True when the records from `sorted` - 1 on are in ascending order, so that the whole
// file is; false also when they cannot be read.
bool NoteStore::appendedInOrder(RecordFile& file, int32_t sorted) {
  std::string previous, record;
  for (int32_t k = std::max(sorted, 1) - 1; k < file.count(); ++k) {
    if (!file.read(k, &record)) return false;
    if (!previous.empty() && record < previous) return false;
    previous.swap(record);
  }
  return true;
}

// Sorts one of the open board's record files into its work file and renames that over it
// once it is on the disk; the file is then opened again. False when anything failed: the
// file is then as it was.
bool NoteStore::sortIntoPlace(RecordFile& file, const std::string& path, const std::string& workPath, int32_t sorted) {
  // Records appended in order behind the sorted part (new basenotes, as an import mostly
  // stores them) leave the file in order: nothing to write.
  if (appendedInOrder(file, sorted)) return true;
  std::unique_ptr<File> out;
  Status st = removeIfThere(env_, workPath);
  if (st) st = env_.openFile(workPath, OpenMode::kCreateNew, &out);
  if (st) {
    SortReport report =
        sortRecordFile(env_, *file.file(), *out, file.count(), file.length(), sorted, paths_.sortTemp(), sortBound_);
    if (!report.complete) st = Status::error(EIO, "sort " + path + ": a read or write of the sort failed");
  }
  if (st) st = out->sync();
  out.reset();
  if (st) st = env_.renameFile(workPath, path);
  if (!st) {
    (void)env_.removeFile(workPath);
    return fail(st);
  }
  if (st = env_.syncDirectoryOf(path); !st) return fail(st);
  if (st = file.open(env_, path, file.length()); !st) return fail(st);
  return true;
}

// One of the board's record files put in order (`all`: from its first record on) and on
// the disk; its sorted count then covers it. False when that failed.
bool NoteStore::sortBoardFile(RecordFile& file, int32_t* sorted, bool all, const std::string& path,
                            const std::string& workPath) {
  if (all) *sorted = 0;
  const bool sorting = *sorted != file.count();
  // The records' texts (and for the index, their notes) reach the disk first: the
  // flush-first steps.
  if (Status st = sorting ? file.flush() : file.sync(); !st) return fail(st);
  if (sorting && !sortIntoPlace(file, path, workPath, *sorted)) return false;
  *sorted = file.count();
  return true;
}

// The note file first: once its sorted copy is in place and on the disk, the index file's
// flush needs no flush of the notes of its own, and each file costs one flush of its copy.
void NoteStore::sortOpenBoardFiles(bool all) {
  if (writeFailed()) return;  // nothing more is written; the mark stays
  bool ok = true;
  if (note_.isOpen()) {
    ok = sortBoardFile(note_, &noteSorted_, all, paths_.noteFile(openBoardName), paths_.rebuildNote(openBoardName));
  }
  if (ok && index_.isOpen()) {
    ok = sortBoardFile(index_, &indexSorted_, all, paths_.indexFile(openBoardName), paths_.rebuildIndex(openBoardName));
  }
  // The mark goes only once both files are known to be in order; otherwise the next open
  // sorts them again, and until then the searches keep to the sorted parts.
  if (ok && unsortedMarked_) {
    if (Status st = env_.removeFile(paths_.unsortedMark(openBoardName)); !st) {
      fail(st);
      return;
    }
    unsortedMarked_ = false;
  }
}

int NoteStore::closeBoard() {
  ++revision_;
  if (sortOnClose_ && (index_.isOpen() || note_.isOpen())) sortOpenBoardFiles(false);
  if (writeFailed()) {
    // Buffered records may point at text that never reached the file: dropped.
    index_.discardPending();
    note_.discardPending();
    text_.discardPending();
  }
  // On the disk in their order (see the file comment) before the board counts as stored.
  bool ok = true;
  if (index_.isOpen()) {
    if (Status st = index_.sync(); !st) ok = fail(st);
  }
  if (note_.isOpen()) {
    if (Status st = note_.sync(); !st) ok = fail(st);
  }
  if (text_.isOpen()) {
    if (Status st = text_.sync(); !st) ok = fail(st);
  }
  index_.close();
  note_.close();
  text_.close();
  return ok ? 1 : 0;
}

bool NoteStore::flushBoard() {
  if (writeFailed()) return false;
  Status st = index_.isOpen() ? index_.sync() : Status::ok();
  if (st && note_.isOpen()) st = note_.sync();
  if (st && text_.isOpen()) st = text_.sync();
  return st ? true : fail(st);
}

int NoteStore::boardFilesOpen() const { return index_.isOpen() && note_.isOpen() && text_.isOpen() ? 1 : 0; }

// --- Records ---

int NoteStore::readIndexRecord(int32_t k) {
  std::string rec;
  if (!index_.read(k, &rec)) return readFailed(index_, k, paths_.indexFile(openBoardName));
  currentIndex = IndexRecord::parse(rec, wide_);
  return 1;
}

int NoteStore::writeIndexRecord(int32_t k) {
  if (!index_.isOpen() || k < 0 || k > index_.count() || writeFailed()) return 0;
  std::string rec;
  if (!currentIndex.format(wide_, &rec)) return 0;
  ++revision_;
  if (!index_.write(k, rec)) return fail(writeFailureOf(index_.lastError(), paths_.indexFile(openBoardName)));
  if (k >= indexSorted_) markUnsorted();
  return 1;
}

int NoteStore::readNoteRecord(int32_t k) {
  std::string rec;
  if (!note_.read(k, &rec)) return readFailed(note_, k, paths_.noteFile(openBoardName));
  currentNote = NoteRecord::parse(rec, wide_);
  return 1;
}

int NoteStore::writeNoteRecord(int32_t k) {
  if (!note_.isOpen() || k < 0 || k > note_.count() || writeFailed()) return 0;
  std::string rec;
  if (!currentNote.format(wide_, &rec)) return 0;
  if (!note_.write(k, rec)) return fail(writeFailureOf(note_.lastError(), paths_.noteFile(openBoardName)));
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

bool NoteStore::appendText(std::string_view bytes) {
  if (writeFailed()) return false;
  if (!text_.append(bytes)) return fail(writeFailureOf(text_.lastError(), paths_.textFile(openBoardName)));
  return true;
}

bool NoteStore::readText(int64_t offset, int64_t size, std::string* out) { return text_.read(offset, size, out); }

}  // namespace kobs
