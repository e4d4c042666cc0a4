// The notes store: catalogue, board selection, the open board's files, searches, and the
// sort at close. Every record passes through its record type's format and parse.
#include "store/note_store.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "store/board_file_name.h"
#include "store/field_bytes.h"
#include "store/board_replacement.h"
#include "store/record_sort.h"
#include "store/sorted_search.h"

namespace kobs {

namespace {

// A binary search's probes this many records apart or more read one record each rather
// than a block of them.
constexpr int64_t kFarProbe = 1024;

void reportCantOpen(MessageSink& sink, const std::string& path) { sink.reportf("Can't open '%s' file.\n", path.c_str()); }

// Removes a file if it is there; whatever stands under the name goes, a link included.
Status removeIfThere(Env& env, const std::string& path) {
  Status st = env.removeFile(path);
  return st || st.code() == ENOENT ? Status::ok() : st;
}

}  // namespace

NoteStore::NoteStore(Env& env, const Config& config)
    : env_(env), config_(config), paths_(config), board_(newBoardFiles()), sortBound_(kSortBufferBound) {
  recentPositions_.fill(-1);
}

std::unique_ptr<BoardFiles> NoteStore::newBoardFiles() {
  auto board = std::make_unique<BoardFiles>();
  BoardFiles* b = board.get();
  // Notes before their index lines, texts before their notes, each on the disk first.
  b->note.setFlushFirst([this, b] { return flushTextToDisk(*b); });
  b->index.setFlushFirst([this, b] { return flushNotesToDisk(*b); });
  return board;
}

std::unique_ptr<BoardFiles> NoteStore::freshBoardFiles() {
  return spareBoard_ ? std::move(spareBoard_) : newBoardFiles();
}

// Run before records behind the sorted part first reach their file: the unsorted mark is on
// the disk before them, so that a power loss cannot leave them unsorted and unmarked.
Status NoteStore::markOnDisk(BoardFiles& board) {
  if (!board.unsortedMarked || board.markSynced) return Status::ok();
  Status st = env_.syncDirectoryOf(paths_.unsortedMark(board.name));
  if (st) board.markSynced = true;
  return st;
}

Status NoteStore::flushTextToDisk(BoardFiles& board) {
  Status st = markOnDisk(board);
  return st ? board.text.sync() : st;
}

Status NoteStore::flushNotesToDisk(BoardFiles& board) {
  Status st = markOnDisk(board);
  return st ? board.note.sync() : st;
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
  std::lock_guard<std::mutex> hold(failureMutex_);
  if (!failed_.load(std::memory_order_relaxed) && !st) {
    failure_ = st;
    failed_.store(true, std::memory_order_release);
  }
  return false;
}

const Status& NoteStore::writeFailure() const {
  static const Status kNone = Status::ok();
  return writeFailed() ? failure_ : kNone;
}

NoteStore::~NoteStore() {
  keepBoardsOpen_ = false;
  commitBoards();  // waits for the commit behind first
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
  waitForCommit();
  catalog_.close();
  forgetCatalogTable();
  failure_ = Status::ok();
  failed_.store(false);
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
  std::string_view rec;
  // A record that cannot be read is no board missing: taking it so would catalogue the
  // board a second time.
  if (!catalog_.view(k, &rec)) return readFailed(catalog_, k, paths_.catalog());
  currentCatalog = CatalogRecord::parse(rec);
  return 1;
}

int NoteStore::catalogFileName(int32_t k, std::string* fileName) {
  const CatalogRecord* record = catalogRecordAt(k);
  if (!record) return 0;
  *fileName = record->fileName;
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
  // Written through at once. On the disk before anything of the board counts as stored: at
  // once, or with boards kept open before the first of their texts (a new board's file name
  // is never one whose files exist, so files whose record was lost are never taken up by
  // another board). A record cut short at the end is no record; the next append covers it.
  if (!catalog_.write(k, currentCatalog.format())) return fail(writeFailureOf(catalog_.lastError(), paths_.catalog()));
  if (keepBoardsOpen_) {
    catalogUnsynced_ = true;
  } else if (Status st = catalog_.sync(); !st) {
    return fail(st);
  }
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
  forgetCatalogTable();
  if (st = replaceWholeFile(env_, path, paths_.catalogWork(), contents); !st) return fail(st);
  catalog_.close();
  if (st = catalog_.open(env_, path, CatalogRecord::kLength); !st) return fail(st);
  return true;
}

size_t NoteStore::CatalogKeyHash::operator()(const CatalogKey& k) const {
  const std::hash<std::string_view> hash;
  return hash(k.name) * 31 + hash(k.title);
}

void NoteStore::forgetCatalogTable() {
  catalogIndex_.clear();
  catalogRecords_.clear();
  catalogIndexed_ = 0;
  recentPositions_.fill(-1);
}

// The first catalogue record of that name and title, -1 when there is none: the records are
// read once into the table. A record that cannot be read ends the table there, and the
// records behind it are searched one by one.
int32_t NoteStore::catalogPosition(std::string_view boardName, std::string_view boardTitle) {
  std::string_view rec;
  for (; catalogIndexed_ < catalogCount() && catalog_.view(catalogIndexed_, &rec); ++catalogIndexed_) {
    const CatalogRecord& r = catalogRecords_.emplace_back(CatalogRecord::parse(rec));
    catalogIndex_.emplace(CatalogKey{r.boardName, r.boardTitle}, catalogIndexed_);
  }
  for (size_t i = 0; i < recentPositions_.size() && recentPositions_[i] >= 0; ++i) {
    const int32_t k = recentPositions_[i];
    const CatalogRecord& r = catalogRecords_[static_cast<size_t>(k)];
    if (r.boardName == boardName && r.boardTitle == boardTitle) {
      std::rotate(recentPositions_.begin(), recentPositions_.begin() + static_cast<std::ptrdiff_t>(i),
                  recentPositions_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return k;
    }
  }
  if (auto it = catalogIndex_.find(CatalogKey{boardName, boardTitle}); it != catalogIndex_.end()) {
    std::copy_backward(recentPositions_.begin(), recentPositions_.end() - 1, recentPositions_.end());
    recentPositions_[0] = it->second;
    return it->second;
  }
  for (int32_t k = catalogIndexed_; k < catalogCount(); ++k) {
    if (readCatalogRecord(k) && currentCatalog.boardName == boardName && currentCatalog.boardTitle == boardTitle) return k;
  }
  return -1;
}

// Record k: the table's when it holds it, else currentCatalog as readCatalogRecord reads it;
// null when it cannot be read.
const CatalogRecord* NoteStore::catalogRecordAt(int32_t k) {
  if (k >= 0 && k < catalogIndexed_) return &catalogRecords_[static_cast<size_t>(k)];
  return readCatalogRecord(k) ? &currentCatalog : nullptr;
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
  replaceFieldControlBytes(pendingCatalog.boardName);
  replaceFieldControlBytes(pendingCatalog.boardTitle);
  replaceFieldControlBytes(pendingCatalog.fileName);

  bool found = false;
  int32_t k = catalogPosition(pendingCatalog.boardName, pendingCatalog.boardTitle);
  const CatalogRecord* record = k >= 0 ? catalogRecordAt(k) : nullptr;
  if (record) {
    currentCatalog.assignKept(*record);
    pendingCatalog.fileName = currentCatalog.fileName;
    if (currentCatalog.kind != pendingCatalog.kind) {
      currentCatalog = pendingCatalog;
      writeCatalogRecord(k);
    }
    found = true;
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
  // A board whose commit runs behind is taken up once it has ended.
  if (inFlight(openBoardName)) waitForCommit();
  ++revision_;
  openFailure_ = Status::ok();
  resumedKeptBoard_ = false;
  // A board kept open since it was last selected goes on where it stopped.
  if (auto kept = findKept(openBoardName); kept != kept_.cend()) {
    // The unopened files in its place serve the next board set aside.
    if (board_->fresh) spareBoard_ = std::move(board_);
    board_ = std::move(kept_[static_cast<size_t>(kept - kept_.cbegin())]);
    kept_.erase(kept);
    keptBytes_ -= std::min(keptBytes_, board_->memoryBytes());
    resumedKeptBoard_ = true;
    board_->text.borrowBuffer(spareTextBuffer_);
    return 1;
  }
  board_->fresh = false;
  board_->wide = isMailboxBoard();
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
  board_->name = openBoardName;
  // A new board whose files were just looked for and found missing, whatever their case, is
  // made without another search of the directory; not after a recovery, which may have put
  // files in their place since.
  const bool madeNew = openBoardName == knownMissing_ && !recoveryPending_;
  const OpenMode mode = madeNew ? OpenMode::kCreateMissing : OpenMode::kReadWriteCreate;
  knownMissing_.clear();
  bool ok = true;
  auto opened = [&](const std::string& path, auto open) {
    Status st = open();
    if (!st && releaseFileHandles(st)) st = open();
    if (st) return;
    reportCantOpen(*messages_, path);
    if (ok) openFailure_ = st;
    ok = false;
  };
  std::string path = paths_.indexFile(board_->name);
  opened(path, [&] { return board_->index.open(env_, path, IndexRecord::length(board_->wide), mode); });
  path = paths_.noteFile(board_->name);
  opened(path, [&] { return board_->note.open(env_, path, NoteRecord::length(board_->wide), mode); });
  path = paths_.textFile(board_->name);
  opened(path, [&] { return board_->text.open(env_, path, mode); });
  board_->indexSorted = board_->index.count();
  board_->noteSorted = board_->note.count();
  board_->unsortedMarked = false;
  if (!ok) {
    closeBoard();
    return 0;
  }
  // A board closed without its sort (the program was killed, or the machine failed) is put
  // in order now, so that the searches over it stay right. Files just made hold nothing to
  // sort (a mark left behind by files since removed is taken up by the board's next sort).
  if (!madeNew && env_.fileExists(paths_.unsortedMark(board_->name))) {
    board_->unsortedMarked = true;
    board_->markSynced = true;  // found there: it survived whatever came before
    waitForCommit();            // its sorts share the sort's work files with this one
    sortBoardFiles(*board_, true);
  }
  board_->indexRevision = revision_;
  board_->text.borrowBuffer(spareTextBuffer_);
  return 1;
}

// A record written again as it stands (an article met again) costs no write, nor a flush.
bool NoteStore::sameAsStored(RecordFile& file, int32_t k, const std::string& record) {
  std::string_view stored;
  return k < file.count() && file.view(k, &stored) && stored == record;
}

// True when the file stays in order with `record` written as record k: it is in order now
// (the board has no unsorted mark) and the record falls between its neighbours. Records
// appended in order (new basenotes, as an import mostly stores them) then need no mark:
// whatever a crash leaves of them is in order.
bool NoteStore::keepsOrder(RecordFile& file, int32_t k, const std::string& record) {
  if (board_->unsortedMarked) return false;
  std::string_view neighbour;
  if (k > 0 && (!file.view(k - 1, &neighbour) || std::string_view(record) < neighbour)) return false;
  if (k + 1 < file.count() && (!file.view(k + 1, &neighbour) || neighbour < std::string_view(record))) return false;
  return true;
}

void NoteStore::markUnsorted() {
  if (board_->unsortedMarked) return;
  board_->unsortedMarked = true;
  // Made before any record behind the sorted part reaches the file: without it a crash
  // before the sort would go unnoticed, and later searches would miss those records.
  board_->markSynced = false;
  std::unique_ptr<File> mark;
  Status st = env_.openFile(paths_.unsortedMark(board_->name), OpenMode::kCreateNew, &mark);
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
bool NoteStore::sortBoardFile(BoardFiles& board, RecordFile& file, int32_t* sorted, bool all, const std::string& path,
                              const std::string& workPath) {
  if (all) *sorted = 0;
  // A board without its unsorted mark is in order from its first record to its last.
  const bool sorting = *sorted != file.count() && board.unsortedMarked;
  // The records' texts (and for the index, their notes) reach the disk first: the
  // flush-first steps.
  if (Status st = sorting ? file.flush() : file.sync(); !st) return fail(st);
  if (sorting && !sortIntoPlace(file, path, workPath, *sorted)) return false;
  *sorted = file.count();
  return true;
}

// The note file first: once its sorted copy is in place and on the disk, the index file's
// flush needs no flush of the notes of its own, and each file costs one flush of its copy.
void NoteStore::sortBoardFiles(BoardFiles& board, bool all) {
  if (writeFailed()) return;  // nothing more is written; the mark stays
  bool ok = true;
  if (board.note.isOpen()) {
    ok = sortBoardFile(board, board.note, &board.noteSorted, all, paths_.noteFile(board.name),
                       paths_.rebuildNote(board.name));
  }
  if (ok && board.index.isOpen()) {
    ok = sortBoardFile(board, board.index, &board.indexSorted, all, paths_.indexFile(board.name),
                       paths_.rebuildIndex(board.name));
  }
  // The mark goes only once both files are known to be in order; otherwise the next open
  // sorts them again, and until then the searches keep to the sorted parts.
  if (ok && board.unsortedMarked) {
    if (Status st = env_.removeFile(paths_.unsortedMark(board.name)); !st) {
      fail(st);
      return;
    }
    board.unsortedMarked = false;
  }
}

int NoteStore::closeBoard() {
  ++revision_;
  if (keepBoardsOpen_ && boardFilesOpen() && !writeFailed()) return keepOpenBoard() ? 1 : 0;
  return closeOpenBoardFiles();
}

// The open board's files sorted (with the sort-on-close switch), on the disk and closed.
int NoteStore::closeOpenBoardFiles() {
  if (board_->fresh) return 1;  // nothing opened: nothing to close
  if (sortOnClose_ && board_->unsortedMarked) waitForCommit();  // one sort at a time
  const bool ok = closeBoardFiles(*board_, sortOnClose_);
  board_ = freshBoardFiles();
  return ok ? 1 : 0;
}

// A board's files sorted (with `sort`), on the disk and closed; the board's or the commit
// behind's thread.
bool NoteStore::closeBoardFiles(BoardFiles& board, bool sort) {
  if (sort && (board.index.isOpen() || board.note.isOpen())) sortBoardFiles(board, false);
  if (writeFailed()) {
    // Buffered records may point at text that never reached the file: dropped.
    board.index.discardPending();
    board.note.discardPending();
    board.text.discardPending();
  }
  // On the disk in their order (see the file comment) before the board counts as stored.
  bool ok = true;
  if (board.index.isOpen()) {
    if (Status st = board.index.sync(); !st) ok = fail(st);
  }
  if (board.note.isOpen()) {
    if (Status st = board.note.sync(); !st) ok = fail(st);
  }
  if (board.text.isOpen()) {
    if (Status st = board.text.sync(); !st) ok = fail(st);
  }
  board.index.close();
  board.note.close();
  board.text.close();
  return ok;
}

// --- Boards kept open ---
//
// While the import runs, a board it leaves stays open with its records in memory, so that
// coming back to it (a mailbox between two articles) costs nothing, and the flushes of many
// boards are made together: every board's text, then every board's notes, then every
// board's index lines, so the store's order holds across boards as within one.

namespace {

// Boards kept open at most, and the memory their unwritten records and texts and their read
// caches may take.
constexpr size_t kKeptBoardsLimit = 64;
constexpr size_t kKeptAfterCommit = 8;  // of them, the ones set aside last stay open
constexpr size_t kKeptTextBytes = size_t{16} << 10;  // text a board set aside keeps unwritten
constexpr size_t kKeptBytesLimit = size_t{32} << 20;

}  // namespace

// The open board joins the boards kept open; no board is open then. False when its buffered
// text could not be written (kept as the store's failure).
bool NoteStore::setOpenBoardAside() {
  // The text may go to its file at any time (nothing points at it before the notes follow);
  // a board waiting keeps a little of it (a mail or two: a mailbox is left after every
  // mail) and holds no append buffer.
  Status st = Status::ok();
  if (board_->text.bufferedBytes() > kKeptTextBytes) st = board_->text.flush();
  if (!st) fail(st);
  board_->text.lendBuffer(spareTextBuffer_);
  // Nothing is written to a board while it waits: what it takes now, it takes until then.
  keptBytes_ += board_->memoryBytes();
  board_->setAsideAt = ++setAsides_;
  ++board_->timesSetAside;
  kept_.push_back(std::move(board_));
  board_ = freshBoardFiles();
  return st.isOk();
}

bool NoteStore::keepOpenBoard() {
  bool ok = setOpenBoardAside();
  if (kept_.size() > kKeptBoardsLimit || keptBytes_ > kKeptBytesLimit) return commitKeptBoards(kKeptAfterCommit) && ok;
  return ok;
}

NoteStore::KeptBoards::const_iterator NoteStore::findKept(const std::string& fileName) const {
  // Searched from the board set aside last: a board left for a moment (for a mail) is the
  // one taken up next.
  for (auto kept = kept_.cend(); kept != kept_.cbegin();) {
    --kept;
    if (*kept && (*kept)->name == fileName) return kept;
  }
  return kept_.cend();
}

bool NoteStore::keptOpen(const std::string& fileName) {
  if (inFlight(fileName)) waitForCommit();
  return findKept(fileName) != kept_.end();
}

bool NoteStore::inFlight(const std::string& fileName) const {
  return std::find(inFlightNames_.begin(), inFlightNames_.end(), fileName) != inFlightNames_.end();
}

void NoteStore::setOpenBoardMemo(std::unique_ptr<BoardMemo> memo) {
  if (boardFilesOpen()) board_->memo = std::move(memo);
}

bool NoteStore::releaseFileHandles(const Status& failed) {
  if ((kept_.empty() && !commitBehind_) || (failed.code() != EMFILE && failed.code() != ENFILE)) return false;
  commitKeptBoards(0);  // the commit behind's boards too, once it has ended
  return true;
}

// A commit behind the caller (where the Env runs jobs behind it): the kernel's work of the
// writes, flushes, sorts and closes of the boards that close is off the thread that goes on
// reading the log into other boards, and a board of it that the import takes up again waits
// for it. The boards that stay open (the ones set aside last: the mailboxes, met again after
// every mail) are the ones the import is about to take up, so they are committed here,
// first, and stay with the caller; so are the boards that close but were taken up again
// before (an announcement board met between other boards), which the import is likely to
// take up again soon, unless they must be sorted (the sorts keep to the job, one at a time).
// The end of a log and a release of file handles commit every board here: the caller has
// nothing else to do meanwhile.
bool NoteStore::commitKeptBoards(size_t keep) {
  waitForCommit();
  // The catalogue records of new boards come first.
  if (catalogUnsynced_ && !writeFailed()) {
    if (Status st = catalog_.sync(); !st) {
      fail(st);
    } else {
      catalogUnsynced_ = false;
    }
  }
  if (kept_.empty()) return !writeFailed();
  // In the order of their file names, whatever the order they were set aside in.
  KeptBoards boards = std::move(kept_);
  kept_.clear();
  keptBytes_ = 0;
  std::sort(boards.begin(), boards.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  // The boards set aside last stay open: on the disk after the commit, their records in
  // place, they are sorted once, when they are closed, instead of at every commit.
  uint64_t keptFrom = keep == 0 ? kCloseAll : 0;  // set aside then or later: stays
  if (keep > 0 && boards.size() > keep) {
    std::vector<uint64_t> recent;
    recent.reserve(boards.size());
    for (const auto& b : boards) recent.push_back(b->setAsideAt);
    std::nth_element(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(keep - 1), recent.end(), std::greater<>());
    keptFrom = recent[keep - 1];
  }
  // Where no job would run behind (a disk), all of them here, in one batch per tier.
  const bool behind = keep > 0 && env_.jobsRunBehind();
  KeptBoards here;  // committed by the caller, those that stay and some that close
  for (auto& b : boards) {
    if (!behind || b->setAsideAt >= keptFrom || (b->timesSetAside > 1 && !b->unsortedMarked)) {
      here.push_back(std::move(b));
    } else {
      b->memo.reset();  // what the store's user keeps with a board goes on its own thread
      inFlightNames_.push_back(b->name);
      inFlight_.push_back(std::move(b));
    }
  }
  // These first: their flushes then have the host's batch threads, which the commit behind
  // has next.
  commitInOrder(here, keptFrom, sortOnClose_);
  if (!inFlight_.empty()) {
    commitBehind_ = env_.runBehind([this, sort = sortOnClose_] {
      commitInOrder(inFlight_, kCloseAll, sort);
      inFlight_.clear();  // their buffers go at once, not at the next wait
    });
  }
  // The ones that stay keep the order they were set aside in; a failure has closed them.
  std::sort(here.begin(), here.end(), [](const auto& a, const auto& b) { return a->setAsideAt < b->setAsideAt; });
  for (auto& b : here) {
    if (!b->text.isOpen()) continue;
    keptBytes_ += b->memoryBytes();
    kept_.push_back(std::move(b));
  }
  return !writeFailed();
}

void NoteStore::commitInOrder(const KeptBoards& boards, uint64_t keptFrom, bool sort) {
  // The unsorted marks first: they all stand in the log directory, one flush of it covers
  // them.
  auto unsyncedMark = [](const auto& b) { return b->unsortedMarked && !b->markSynced; };
  auto marked = std::find_if(boards.begin(), boards.end(), unsyncedMark);
  if (!writeFailed() && marked != boards.end()) {
    if (Status st = env_.syncDirectoryOf(paths_.unsortedMark((*marked)->name)); !st) {
      fail(st);
    } else {
      for (const auto& b : boards) b->markSynced = b->markSynced || b->unsortedMarked;
    }
  }
  // Each tier's files are written and go to the disk as one batch, and the next tier waits
  // for all of them. Each file's write is the batch's step for it (on the host, side by side
  // with the others'): it touches only that board, whose text and notes, the files its
  // flush-first step looks at, the tiers before have already put on the disk.
  auto tier = [&](auto file) {
    if (writeFailed()) return;
    std::vector<BoardFiles*> touched;
    std::vector<File*> files;
    for (const auto& b : boards) {
      if (File* f = file(*b).fileToSync()) {
        touched.push_back(b.get());
        files.push_back(f);
      }
    }
    if (files.empty()) return;
    if (Status st = env_.syncFiles(files, [&](size_t i) { return file(*touched[i]).flush(); }); !st) {
      fail(st);
      return;
    }
    for (BoardFiles* b : touched) file(*b).synced();
  };
  tier([](BoardFiles& b) -> TextFile& { return b.text; });
  tier([](BoardFiles& b) -> RecordFile& { return b.note; });
  tier([](BoardFiles& b) -> RecordFile& { return b.index; });
  // Each board then closes as the open board would. A failure closes them all.
  for (const auto& b : boards) {
    if (b->setAsideAt < keptFrom || writeFailed()) closeBoardFiles(*b, sort);
  }
}

void NoteStore::waitForCommit() {
  if (!commitBehind_) return;
  commitBehind_->wait();
  commitBehind_.reset();
  inFlightNames_.clear();  // their job has closed and destroyed them
}

bool NoteStore::commitBoards() {
  ++revision_;
  // The open board goes with the others, behind the catalogue records.
  bool ok = boardFilesOpen() && !writeFailed() ? setOpenBoardAside() : closeOpenBoardFiles() != 0;
  return commitKeptBoards(0) && ok;
}

bool NoteStore::flushBoard() {
  waitForCommit();  // so that what failed behind stops this too
  if (writeFailed()) return false;
  Status st = board_->index.isOpen() ? board_->index.sync() : Status::ok();
  if (st && board_->note.isOpen()) st = board_->note.sync();
  if (st && board_->text.isOpen()) st = board_->text.sync();
  return st ? true : fail(st);
}

bool NoteStore::boardFilesExist(const std::string& fileName) {
  bool exist = env_.fileExists(paths_.indexFile(fileName)) || env_.fileExists(paths_.noteFile(fileName)) ||
               env_.fileExists(paths_.textFile(fileName));
  if (!exist) knownMissing_ = fileName;
  return exist;
}

int NoteStore::boardFilesOpen() const { return board_->index.isOpen() && board_->note.isOpen() && board_->text.isOpen() ? 1 : 0; }

// --- Records ---

int NoteStore::readIndexRecord(int32_t k) {
  std::string_view rec;
  if (!board_->index.view(k, &rec)) return readFailed(board_->index, k, paths_.indexFile(board_->name));
  currentIndex.assignParsed(rec, board_->wide);
  return 1;
}

int NoteStore::raiseResponseCount(int32_t k, int32_t count) {
  if (writeFailed()) return 0;
  // Looked at where it lies; copied only to be changed (a second import changes none).
  std::string_view stored;
  if (!board_->index.view(k, &stored)) return readFailed(board_->index, k, paths_.indexFile(board_->name));
  if (IndexRecord::parseCounts(stored, board_->wide).responseCount >= count) return 1;
  std::string& rec = record_;
  rec.assign(stored);
  if (!IndexRecord::setResponseCount(rec, board_->wide, count)) return 0;
  return putIndexRecord(k, rec);
}

// Every change of an index record goes through here: it moves the board's index revision,
// and a record out of order makes the unsorted mark.
int NoteStore::putIndexRecord(int32_t k, const std::string& rec) {
  board_->indexRevision = ++revision_;
  if (!board_->index.write(k, rec)) return fail(writeFailureOf(board_->index.lastError(), paths_.indexFile(board_->name)));
  if (k >= board_->indexSorted && !keepsOrder(board_->index, k, rec)) markUnsorted();
  return 1;
}

int NoteStore::writeIndexRecord(int32_t k) {
  if (!board_->index.isOpen() || k < 0 || k > board_->index.count() || writeFailed()) return 0;
  std::string& rec = record_;
  if (!currentIndex.format(board_->wide, &rec)) return 0;
  if (sameAsStored(board_->index, k, rec)) return 1;
  return putIndexRecord(k, rec);
}

int NoteStore::readNoteRecord(int32_t k) {
  std::string_view rec;
  if (!board_->note.view(k, &rec)) return readFailed(board_->note, k, paths_.noteFile(board_->name));
  currentNote.assignParsed(rec, board_->wide);
  return 1;
}

int NoteStore::readNoteKey(int32_t k, NoteKey* key) {
  std::string_view rec;
  if (!board_->note.view(k, &rec)) return readFailed(board_->note, k, paths_.noteFile(board_->name));
  *key = NoteRecord::parseKey(rec);
  return 1;
}

int NoteStore::writeNoteRecord(int32_t k) {
  if (!board_->note.isOpen() || k < 0 || k > board_->note.count() || writeFailed()) return 0;
  std::string& rec = record_;
  if (!currentNote.format(board_->wide, &rec)) return 0;
  if (sameAsStored(board_->note, k, rec)) return 1;
  if (!board_->note.write(k, rec)) return fail(writeFailureOf(board_->note.lastError(), paths_.noteFile(board_->name)));
  if (k >= board_->noteSorted && !keepsOrder(board_->note, k, rec)) markUnsorted();
  return 1;
}

void NoteStore::lowerIndexSortedCount(int32_t position) {
  if (position < 0 || position >= board_->indexSorted) return;
  board_->indexRevision = ++revision_;
  board_->indexSorted = position;
  if (board_->indexSorted < board_->index.count()) markUnsorted();
}

void NoteStore::lowerNoteSortedCount(int32_t position) {
  if (position < 0 || position >= board_->noteSorted) return;
  board_->noteSorted = position;
  if (board_->noteSorted < board_->note.count()) markUnsorted();
}

// --- Searches ---

int NoteStore::findBasenote(int32_t number) {
  if (!board_->index.isOpen()) return 0;
  const int64_t at = searchSorted(board_->indexSorted, number, [&](int64_t k, int64_t, int32_t* probed) {
    std::string_view rec;
    if (!board_->index.view(static_cast<int32_t>(k), &rec)) {
      return readFailed(board_->index, static_cast<int32_t>(k), paths_.indexFile(board_->name)) != 0;
    }
    *probed = IndexRecord::parseCounts(rec, board_->wide).number;
    return true;
  });
  if (at >= 0) {
    indexCursor = static_cast<int32_t>(at);
    return readIndexRecord(indexCursor);
  }
  readIndexRecord(indexCursor);  // the cursor's record, as before the search
  return 0;
}

int NoteStore::findArticle(int32_t basenote, int32_t response) {
  if (!board_->index.isOpen() || !board_->note.isOpen()) return 0;
  int32_t savedNote = noteCursor;
  int32_t savedBasenote = basenoteCursor;
  using Key = std::pair<int32_t, int32_t>;
  const int64_t match = searchSorted(board_->noteSorted, Key{basenote, response}, [&](int64_t k, int64_t, Key* probed) {
    if (!readNoteRecord(static_cast<int32_t>(k))) return false;
    *probed = {currentNote.basenote, currentNote.response};
    return true;
  });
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
  std::string_view rec;
  if (!board_->index.view(k, &rec)) return std::nullopt;
  return IndexRecord::parse(rec, board_->wide);
}

bool NoteStore::viewIndexRecord(int32_t k, std::string_view* out) { return board_->index.view(k, out); }

std::optional<NoteRecord> NoteStore::noteRecordAt(int32_t k) {
  std::string_view rec;
  if (!board_->note.view(k, &rec)) return std::nullopt;
  return NoteRecord::parse(rec, board_->wide);
}

bool NoteStore::readIndexRecords(int32_t first, int32_t n, std::string* bytes) {
  if (board_->index.readRange(first, n, bytes)) return true;
  return readFailed(board_->index, first, paths_.indexFile(board_->name)) != 0;
}

bool NoteStore::readNoteRecords(int32_t first, int32_t n, std::string* bytes) {
  if (board_->note.readRange(first, n, bytes)) return true;
  return readFailed(board_->note, first, paths_.noteFile(board_->name)) != 0;
}

int32_t NoteStore::notePosition(int32_t basenote, int32_t response) {
  if (!board_->note.isOpen()) return -1;
  using Key = std::pair<int32_t, int32_t>;
  std::string rec;
  return static_cast<int32_t>(searchSorted(board_->noteSorted, Key{basenote, response}, [&](int64_t k, int64_t span, Key* probed) {
    // Far apart, the probes read their record alone; close together they share the block
    // cache's reads.
    const int32_t at = static_cast<int32_t>(k);
    bool read = span > kFarProbe ? board_->note.readRange(at, 1, &rec) && rec.size() == board_->note.length()
                                 : board_->note.read(at, &rec);
    if (!read) return readFailed(board_->note, at, paths_.noteFile(board_->name)) != 0;
    const NoteKey r = NoteRecord::parseKey(rec);
    *probed = {r.basenote, r.response};
    return true;
  }));
}

int32_t NoteStore::indexPosition(int32_t number) {
  // The table when it is there; otherwise the file, so that the first move on a board just
  // opened does not wait for the whole index file.
  const bool inTable = basenotesRevision_ == revision_;
  const int64_t count = inTable ? static_cast<int64_t>(basenotes_.size()) : board_->indexSorted;
  return static_cast<int32_t>(searchSorted(count, number, [&](int64_t k, int64_t, int32_t* probed) {
    if (inTable) {
      *probed = basenotes_[static_cast<size_t>(k)].number;
      return true;
    }
    std::string_view rec;
    if (!board_->index.view(static_cast<int32_t>(k), &rec)) {
      return readFailed(board_->index, static_cast<int32_t>(k), paths_.indexFile(board_->name)) != 0;
    }
    *probed = IndexRecord::parseCounts(rec, board_->wide).number;
    return true;
  }));
}

const std::vector<BasenoteEntry>& NoteStore::basenotes() {
  if (basenotesRevision_ == revision_) return basenotes_;
  basenotes_.clear();
  constexpr int32_t kChunk = 8192;
  std::string bytes;
  const size_t length = board_->index.length();
  for (int32_t first = 0; board_->index.isOpen() && first < board_->indexSorted; first += kChunk) {
    // What could not be read is read again at the next call.
    if (!board_->index.readRange(first, std::min(kChunk, board_->indexSorted - first), &bytes)) return basenotes_;
    for (size_t at = 0; at + length <= bytes.size(); at += length) {
      const IndexCounts r = IndexRecord::parseCounts(std::string_view(bytes).substr(at, length), board_->wide);
      basenotes_.push_back({r.number, r.responseCount});
    }
  }
  basenotesRevision_ = revision_;
  return basenotes_;
}

// --- The text file ---

bool NoteStore::appendText(std::string_view bytes) {
  if (writeFailed()) return false;
  if (!board_->text.append(bytes)) return fail(writeFailureOf(board_->text.lastError(), paths_.textFile(board_->name)));
  return true;
}

bool NoteStore::readText(int64_t offset, int64_t size, std::string* out) { return board_->text.read(offset, size, out); }

}  // namespace kobs
