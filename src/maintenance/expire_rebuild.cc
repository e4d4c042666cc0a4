// Expiry and rebuild of the store's boards (modes `d` and `r`).
//
// Per board (walkBoard): the note file is read in order; the index file whole, into a map
// from (number, date, author) to its first line, so that a basenote finds its index line in
// constant time with the same answer as a search from the start of the index file; the text
// file is copied in pieces of consecutive kept texts. A first walk, which writes nothing,
// stops at the first difference the rebuild would make: a board it would leave byte for
// byte as it is (as an import leaves most boards) keeps its files, and costs a read of its
// note and index files. Otherwise the board is copied into work files that replace its
// files as store/board_replacement.h does it: complete, flushed, recorded by a commit mark,
// renamed. A board's recovery runs before its first walk whenever the store may hold work
// files of a replacement cut short.
//
// The pipeline, in one place: the main thread walks and copies the boards one after the
// other, in catalogue order, and hands each copied board to BoardsPutInPlace. There one
// thread commits the boards handed over meanwhile as one batch (the disk's waits for their
// work files overlap, and the commit's directory flushes are shared), and four threads
// close the files the renames replaced (freeing a file can wait for the disk too). Those
// two steps are what a side-by-side measurement showed to earn their threads when boards
// are rewritten (bench/rebuild_bench.cc); preparing boards ahead on a thread of its own
// gained nothing and is gone. A board named twice by the catalogue waits for its first
// copy to be in place.
//
// Every board on its way holds up to six open files (its three files and three work
// files), so the number of boards each step may hold is bounded: in all, the rebuild keeps
// well under 1024 files open, the usual limit of a process.
#include "maintenance/expire_rebuild.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/buffered_io.h"
#include "platform/dos_path.h"
#include "platform/terminal.h"
#include "store/catalog_record.h"
#include "store/index_record.h"
#include "store/note_record.h"
#include "store/board_file_name.h"
#include "store/board_replacement.h"
#include "store/store_paths.h"
#include "text/sjis.h"

namespace kobs {
namespace {

constexpr int kBarWidth = 78;
constexpr const char* kRebuildOnly = "00/00/00";
// The window onto an old text file; texts at least this long are copied by the host.
constexpr size_t kWindowBytes = 1 << 20;

// The window's buffer: left unfilled, since only the bytes a read brought are ever looked
// at, so that a rebuild of small files touches only the pages it reads into.
class WindowBuffer {
 public:
  WindowBuffer() : bytes_(new char[kWindowBytes]) {}
  char* data() { return bytes_.get(); }
  size_t size() const { return kWindowBytes; }

 private:
  std::unique_ptr<char[]> bytes_;
};
// Small enough to be taken from memory the program already has, board after board.
constexpr size_t kNoteBufferBytes = 1 << 16;

// Draws the bar of full stops and overwrites it with one `o` per 1/78 of the note file.
class ProgressBar {
 public:
  explicit ProgressBar(uint64_t total) : total_(total) {
    consoleWrite(std::string(kBarWidth, '.'));
    consoleWrite(std::string(kBarWidth, '\b'));
    console().flush();
  }
  void update(uint64_t done) {
    if (total_ == 0) return;
    int p = static_cast<int>(done * kBarWidth / total_);
    if (p > shown_) {
      consoleWrite(std::string(static_cast<size_t>(p - shown_), 'o'));
      shown_ = p;
      console().flush();  // each step is seen as it happens
    }
  }

 private:
  uint64_t total_;
  int shown_ = 0;
};

// Copies the kept records' texts into the text work file, which is written from start to
// end. Texts that follow each other in the old text file are copied as one piece: a long
// piece is copied by the host (no trip through this process); short ones are read through
// a window onto the old file and written straight from it, many pieces in one write, since
// a host copy has a high cost per call.
class TextCopier {
 public:
  // `window` is the buffer of the window, kept from board to board so that its memory is
  // not fetched from the system again for every board.
  TextCopier(File* from, File* to, WindowBuffer& window) : from_(from), to_(to), window_(window) {}

  // Takes the next text of the new text file: n bytes at `start` in the old one.
  void add(uint64_t start, uint64_t n) {
    if (n == 0) return;
    if (pendingLength_ == 0 || start != pendingFrom_ + pendingLength_) {
      copyPending();
      pendingFrom_ = start;
    }
    pendingLength_ += n;
  }
  // Copies what is still pending; false when any copy failed or fell short.
  bool finish() {
    copyPending();
    writePieces();
    return ok_;
  }

 private:
  void copyPending() {
    if (pendingLength_ == 0) return;
    if (pendingLength_ >= window_.size()) {
      writePieces();
      uint64_t copied = 0;
      Status st = from_->copyTo(pendingFrom_, pendingLength_, *to_, out_, &copied);
      if (!st.isOk() || copied != pendingLength_) ok_ = false;
      out_ += pendingLength_;
    } else {
      copyThroughWindow(pendingFrom_, pendingLength_);
    }
    pendingLength_ = 0;
  }

  void copyThroughWindow(uint64_t from, uint64_t n) {
    while (n > 0) {
      if (from < windowStart_ || from >= windowStart_ + windowLength_) {
        writePieces();  // they lie in the window about to be read over
        size_t got = 0;
        Status st = from_->readAt(from, window_.data(), window_.size(), &got);
        windowStart_ = from;
        windowLength_ = st.isOk() ? got : 0;
        if (windowLength_ == 0) {
          ok_ = false;
          return;
        }
      }
      size_t inWindow = static_cast<size_t>(from - windowStart_);
      size_t take = static_cast<size_t>(std::min<uint64_t>(windowLength_ - inWindow, n));
      pieces_.emplace_back(window_.data() + inWindow, take);
      piecesLength_ += take;
      from += take;
      n -= take;
    }
  }

  void writePieces() {
    if (pieces_.empty()) return;
    if (ok_ && !to_->writePiecesAt(out_, pieces_).isOk()) ok_ = false;
    out_ += piecesLength_;
    pieces_.clear();
    piecesLength_ = 0;
  }

  File* from_;
  File* to_;
  WindowBuffer& window_;
  uint64_t windowStart_ = 0;
  size_t windowLength_ = 0;
  std::vector<std::string_view> pieces_;  // in the window, not yet written
  uint64_t piecesLength_ = 0;
  uint64_t out_ = 0;  // where the next piece goes in the new text file
  uint64_t pendingFrom_ = 0;
  uint64_t pendingLength_ = 0;
  bool ok_ = true;
};

// What ties a basenote's note record to its index line: number, date and author.
struct BasenoteKey {
  int32_t number = 0;
  std::string date;
  std::string author;
  bool operator==(const BasenoteKey&) const = default;
};

struct BasenoteKeyHash {
  size_t operator()(const BasenoteKey& k) const {
    std::hash<std::string_view> text;
    size_t h = text(k.author) ^ (static_cast<size_t>(static_cast<uint32_t>(k.number)) * 0x9E3779B97F4A7C15ull);
    return h ^ (text(k.date) << 1);
  }
};

// The index file's lines by basenote key; the first line of each key wins, as a search from
// the start of the file would find it. The lines are views into the contents, which must
// outlive the lookup.
class IndexLookup {
 public:
  IndexLookup(std::string_view contents, bool wide) {
    size_t length = IndexRecord::length(wide);
    lines_.reserve(contents.size() / length);
    for (size_t at = 0; at + length <= contents.size(); at += length) {
      std::string_view line(contents.data() + at, length);
      IndexRecord r = IndexRecord::parseHead(line, wide);
      lines_.emplace(BasenoteKey{r.number, std::move(r.date), std::move(r.author)}, line);
    }
  }
  // The index line of the basenote, or empty when there is none.
  std::string_view find(NoteRecord basenote) const {
    auto it = lines_.find(BasenoteKey{basenote.basenote, std::move(basenote.date), std::move(basenote.author)});
    return it == lines_.end() ? std::string_view() : it->second;
  }

 private:
  std::unordered_map<BasenoteKey, std::string_view, BasenoteKeyHash> lines_;
};

// What decides which records of a board are kept.
struct KeepRules {
  bool wide;                // a mailbox board
  const std::string& date;  // responses older than this go, unless it is kRebuildOnly
  uint64_t textSize;        // of the old text file
};

// The rebuild of one board, record by record, as the note records are read in order. The
// sink is told each index line kept (indexLine), each note record kept, as it was and as it
// will be written, with the place of its text in the old text file (note; the new text
// file is these texts one after the other), each record that goes (drop), and a record
// whose text cannot be placed (unplaceable: its numbers would not fit). Each of these
// answers whether to go on. progress() follows every record read.
template <typename Sink>
void walkBoard(SequentialReader& notes, const IndexLookup& lookup, const KeepRules& rules, Sink& sink) {
  const bool keepAll = rules.date == kRebuildOnly;
  const size_t noteLength = NoteRecord::length(rules.wide);
  // Only the numbers are read of most records; the texts of a basenote, and the date of a
  // response that may expire, when they are needed.
  std::string line(noteLength, '\0');
  std::string previous(noteLength, '\0');  // the last record not stored twice
  std::string out;
  bool havePrevious = false;
  uint64_t textEnd = 0;  // what the new text file holds so far
  auto keep = [&](const NoteRecord& record) {
    // A text file that ends early: the record claims only what is there, so its text never
    // runs into the next article's.
    uint64_t start = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(record.offset, 0)), rules.textSize);
    uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(record.size, 0)), rules.textSize - start);
    out.assign(line);
    if (!NoteRecord::setTextPlace(out, rules.wide, static_cast<int64_t>(n), static_cast<int64_t>(textEnd))) {
      return sink.unplaceable();
    }
    textEnd += n;
    return sink.note(line, out, start, n);
  };
  while (notes.read(line.data(), noteLength) == noteLength) {
    bool goOn = true;
    if (havePrevious && NoteRecord::sameButOffset(line, previous, rules.wide)) {
      goOn = sink.drop();
    } else {
      NoteRecord record = NoteRecord::parseNumbers(line, rules.wide);
      if (record.response == 0) {
        std::string_view indexLine = lookup.find(NoteRecord::parse(line, rules.wide));
        if (!indexLine.empty()) goOn = sink.indexLine(indexLine);
      }
      if (goOn) {
        const bool kept = record.response == 0 || keepAll || NoteRecord::parseDate(line) >= rules.date;
        goOn = kept ? keep(record) : sink.drop();
      }
      line.swap(previous);
      havePrevious = true;
    }
    sink.progress(notes.position());
    if (!goOn) return;
  }
}

// Follows a board's rebuild to find whether it would leave the board's files byte for byte
// as they are, stopping at the first difference.
class SameAsBefore {
 public:
  SameAsBefore(std::string_view oldIndex, uint64_t textSize) : oldIndex_(oldIndex), textSize_(textSize) {}

  bool indexLine(std::string_view line) {
    same_ = oldIndex_.substr(indexAt_, line.size()) == line;
    indexAt_ += line.size();
    return same_;
  }
  bool note(std::string_view before, std::string_view after, uint64_t, uint64_t n) {
    same_ = before == after;  // so its text also lies where it lies now
    textEnd_ += n;
    return same_;
  }
  bool drop() { return same_ = false; }
  bool unplaceable() { return same_ = false; }
  void progress(uint64_t position) { notesRead_ = position; }

  // After the walk: the note file read to its end, with nothing left of the index file or
  // of the text file that the rebuild would leave out.
  bool same(uint64_t noteSize) const {
    return same_ && notesRead_ == noteSize && indexAt_ == oldIndex_.size() && textEnd_ == textSize_;
  }

 private:
  std::string_view oldIndex_;
  uint64_t textSize_;
  size_t indexAt_ = 0;
  uint64_t textEnd_ = 0;
  uint64_t notesRead_ = 0;
  bool same_ = true;
};

// Follows a board's rebuild writing its work files, and draws its progress bar.
class WriteWorkFiles {
 public:
  WriteWorkFiles(BoardReplacement& work, File* oldText, WindowBuffer& window, ProgressBar& bar)
      : indexOut_(work.file(kBoardIndex)),
        noteOut_(work.file(kBoardNote)),
        text_(oldText, work.file(kBoardText), window),
        bar_(bar) {}

  bool indexLine(std::string_view line) {
    indexOut_.write(line.data(), line.size());
    return true;
  }
  bool note(std::string_view, std::string_view after, uint64_t start, uint64_t n) {
    text_.add(start, n);
    noteOut_.write(after.data(), after.size());
    return true;
  }
  bool drop() { return true; }
  bool unplaceable() {
    placed_ = false;  // the board cannot be rebuilt; the walk goes on for the bar
    return true;
  }
  void progress(uint64_t position) { bar_.update(position); }

  // Writes what is still buffered; false when anything could not be written or placed.
  bool finish() {
    bool ok = text_.finish();
    ok = indexOut_.flush().isOk() && ok;
    ok = noteOut_.flush().isOk() && ok;
    return ok && placed_;
  }

 private:
  SequentialWriter indexOut_;
  SequentialWriter noteOut_;
  TextCopier text_;
  ProgressBar& bar_;
  bool placed_ = true;
};

// A board ready to be copied: its files open and, unless the rebuild would leave it as it
// is, its work files made.
struct PreparedBoard {
  CatalogRecord board;
  std::unique_ptr<File> index, note, text;
  uint64_t noteSize = 0;
  std::unique_ptr<BoardReplacement> work;  // none: the board stays as it is
};

// A board copied into its work files, on its way into place. Its old files stay open until
// they are replaced: freeing a replaced file can wait for the disk (the discard of its
// blocks), which is better done off the copying thread.
struct CopiedBoard {
  std::string boardName;
  std::unique_ptr<BoardReplacement> work;
  std::unique_ptr<File> replaced[3];
};

// The index file of a prepared board, whole, and the size of its text file, which a walk
// of the board needs; false when they cannot be had. Read for each walk rather than kept
// from the first, so that the boards waiting prepared hold no index file in memory.
bool readForWalk(PreparedBoard& p, std::string* index, uint64_t* textSize) {
  return readWholeFile(*p.index, index).isOk() && p.text->size(textSize).isOk();
}

// Walks a prepared board's records into `sink`; false when its note file could not be read.
template <typename Sink>
bool walkPreparedBoard(PreparedBoard& p, std::string_view index, uint64_t textSize, const std::string& date,
                       Sink& sink) {
  const bool wide = p.board.isMailbox();
  IndexLookup lookup(index, wide);
  SequentialReader notes(p.note.get(), 0, kNoteBufferBytes);
  walkBoard(notes, lookup, KeepRules{wide, date, textSize}, sink);
  return !notes.failed();
}

// True when the rebuild would leave the board's files byte for byte as they are; false
// also when they cannot be read.
bool rebuildLeavesAsItIs(PreparedBoard& p, const std::string& date) {
  std::string index;
  uint64_t textSize = 0;
  if (!readForWalk(p, &index, &textSize)) return false;
  SameAsBefore same(index, textSize);
  return walkPreparedBoard(p, index, textSize, date, same) && same.same(p.noteSize);
}

// What the run met that makes it end with status 1; shared by the threads of the run. The
// messages are told by the copying thread (tell()), which alone writes to the console.
class RunProblems {
 public:
  void report(const std::string& boardName, const Status& st) {
    std::lock_guard<std::mutex> lock(mutex_);
    untold_.push_back(boardName + ": left as it was: " + st.message());
    failed_ = true;
  }
  void tell() {
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines.swap(untold_);
    }
    for (const std::string& line : lines) reportError(line);
  }
  bool any() const { return failed_; }
  // Some board was left between its renames: later boards check for work files too.
  void markRecoveryNeeded() { recoveryNeeded_ = true; }
  bool recoveryNeeded() const { return recoveryNeeded_; }

 private:
  std::mutex mutex_;
  std::vector<std::string> untold_;
  std::atomic<bool> failed_{false};
  std::atomic<bool> recoveryNeeded_{false};
};

// Opens a board's files and, unless the rebuild would leave it as it is, makes its work
// files, after its recovery has finished or undone a replacement cut short (`workFilesLeft`:
// the store may hold work files; false spares the board a look of its own at the
// directory). Nothing when the board is left alone: its files are missing (silently), or
// they or its work files could not be had (reported).
std::unique_ptr<PreparedBoard> prepareBoard(Env& env, const StorePaths& store, const CatalogRecord& board,
                                            const std::string& date, bool workFilesLeft, RunProblems& problems) {
  if (workFilesLeft) {
    if (Status st = recoverBoardFiles(env, store, board.fileName); !st) {
      problems.report(board.boardName, st);
      return nullptr;
    }
  }
  auto prepared = std::make_unique<PreparedBoard>();
  prepared->board = board;
  Status st = env.openFile(store.indexFile(board.fileName), OpenMode::kRead, &prepared->index);
  if (st) st = env.openFile(store.noteFile(board.fileName), OpenMode::kRead, &prepared->note);
  if (st) st = env.openFile(store.textFile(board.fileName), OpenMode::kRead, &prepared->text);
  if (st) st = prepared->note->size(&prepared->noteSize);
  if (!st) {
    if (st.code() != ENOENT) problems.report(board.boardName, st);
    return nullptr;
  }
  if (rebuildLeavesAsItIs(*prepared, date)) return prepared;
  prepared->work = std::make_unique<BoardReplacement>(env, store, board.fileName);
  if (st = prepared->work->create(!workFilesLeft); !st) {
    problems.report(board.boardName, st);
    return nullptr;
  }
  return prepared;
}

// Copies a prepared board into its work files, showing its heading and progress bar.
// Answers the complete work files, not yet flushed, with the board's files; nothing when
// the board stays as it is, or could not be copied (reported; its work files are gone).
std::unique_ptr<CopiedBoard> copyPreparedBoard(PreparedBoard& p, const std::string& date, WindowBuffer& window,
                                               RunProblems& problems) {
  std::string index;
  uint64_t textSize = 0;
  const bool readable = !p.work || readForWalk(p, &index, &textSize);
  consolePrintf("%s :\n", p.board.boardName.c_str());
  ProgressBar bar(p.noteSize);
  if (!p.work) {
    // Nothing to copy: its bar as a copy would draw it.
    bar.update(p.noteSize);
    consoleWrite("\n");
    return nullptr;
  }
  bool copied = false;
  if (readable) {
    WriteWorkFiles out(*p.work, p.text.get(), window, bar);
    const bool walked = walkPreparedBoard(p, index, textSize, date, out);
    copied = out.finish() && walked;
  }
  consoleWrite("\n");
  if (!copied) {
    problems.report(p.board.boardName, Status::error(EIO, "its files could not be read or its work files written"));
    return nullptr;
  }
  auto board = std::make_unique<CopiedBoard>();
  board->boardName = p.board.boardName;
  board->work = std::move(p.work);
  board->replaced[0] = std::move(p.index);
  board->replaced[1] = std::move(p.note);
  board->replaced[2] = std::move(p.text);
  return board;
}

// One step of putting copied boards in place, done on threads of their own so that it
// proceeds while the next boards are copied: `step` is applied to boards in the order they
// were handed over, either to every board waiting at once (a batch, started once enough
// boards wait or once finish() is called) or to one board at a time on each of several
// threads.
// Boards wait only while their work files take little room (kMaxBytesWaiting, or a single
// board), so the work files never take much more room than the boards in the step.
class BoardStage {
 public:
  using Batch = std::vector<std::unique_ptr<CopiedBoard>>;
  using Step = std::function<void(Batch&)>;
  struct Options {
    bool batches = false;  // the step takes every board waiting at once
    int threads = 1;
  };

  BoardStage(Step step, Options options) : step_(std::move(step)), batches_(options.batches) {
    try {
      for (int i = 0; i < options.threads; ++i) threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      // No thread (or fewer) to be had: add() applies the step itself when there is none.
    }
  }
  ~BoardStage() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  void add(std::unique_ptr<CopiedBoard> work) {
    const uint64_t bytes = work->work->bytes();
    std::unique_lock<std::mutex> lock(mutex_);
    if (threads_.empty()) {
      // The step is done here, on the same batches a thread would take.
      waitingBytes_ += bytes;
      waiting_.push_back({std::move(work), bytes});
      if (ready()) applyWaiting(lock);
      return;
    }
    auto room = [&] {
      return waiting_.empty() || (waiting_.size() < kMaxBoardsWaiting && waitingBytes_ + bytes <= kMaxBytesWaiting);
    };
    if (!room()) {
      ++addsWaiting_;  // the boards waiting are a batch now, however few
      work_.notify_one();
      waitForProgress(lock, room);
      --addsWaiting_;
    }
    waitingBytes_ += bytes;
    waiting_.push_back({std::move(work), bytes});
    if (ready()) work_.notify_one();
  }
  // Waits until the step has been done on every board handed over.
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (threads_.empty()) {
      if (!waiting_.empty()) applyWaiting(lock);
      return;
    }
    hurry_ = true;
    if (ready()) work_.notify_all();
    waitForProgress(lock, [this] { return waiting_.empty() && inStep_ == 0; });
    hurry_ = false;
  }

 private:
  static constexpr size_t kMaxBoardsWaiting = 24;
  static constexpr uint64_t kMaxBytesWaiting = 64 << 20;
  // A batch starts once this much waits: each batch costs a flush of the disk's cache.
  static constexpr size_t kMinBatchBoards = 12;
  static constexpr uint64_t kMinBatchBytes = 16 << 20;

  struct Waiting {
    std::unique_ptr<CopiedBoard> work;
    uint64_t bytes;
  };

  // True when a thread of the stage has something to do.
  bool ready() const {
    if (waiting_.empty()) return false;
    return !batches_ || hurry_ || addsWaiting_ > 0 || waiting_.size() >= kMinBatchBoards ||
           waitingBytes_ >= kMinBatchBytes;
  }

  // Waits for the stage's threads to take boards or finish a step, until `done` holds.
  template <typename Done>
  void waitForProgress(std::unique_lock<std::mutex>& lock, Done done) {
    ++progressWaiters_;
    progress_.wait(lock, done);
    --progressWaiters_;
  }
  void madeProgress() {
    if (progressWaiters_ > 0) progress_.notify_all();
  }

  // Called with the lock held; the step itself runs without it.
  void apply(Batch batch, std::unique_lock<std::mutex>& lock) {
    ++inStep_;
    lock.unlock();
    step_(batch);
    batch.clear();
    lock.lock();
    --inStep_;
    madeProgress();
  }

  // Takes the next batch (every board waiting, or one board) and applies the step to it.
  void applyWaiting(std::unique_lock<std::mutex>& lock) {
    Batch batch;
    do {
      waitingBytes_ -= waiting_.front().bytes;
      batch.push_back(std::move(waiting_.front().work));
      waiting_.pop_front();
    } while (batches_ && !waiting_.empty());
    madeProgress();
    apply(std::move(batch), lock);
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stopping_ || ready(); });
      if (waiting_.empty()) return;
      applyWaiting(lock);
    }
  }

  const Step step_;
  const bool batches_;
  std::mutex mutex_;
  std::condition_variable work_;      // for the stage's threads: ready() may hold
  std::condition_variable progress_;  // for add() and finish(): boards were taken or stepped
  int progressWaiters_ = 0;
  std::deque<Waiting> waiting_;
  uint64_t waitingBytes_ = 0;
  int inStep_ = 0;  // batches in the step
  bool stopping_ = false;
  bool hurry_ = false;  // finish() waits: a batch starts however little waits
  int addsWaiting_ = 0;  // add() calls waiting for room
  std::vector<std::thread> threads_;
};

// Puts the copied boards in place while the next boards are copied: a thread commits the
// boards copied meanwhile as one batch (their work files flushed together, then their
// marks, then the renames: see store/board_replacement.h), and other threads then close
// the replaced files, which frees them. A board whose commit fails is reported and keeps
// its files, or is left for its recovery when a rename failed.
class BoardsPutInPlace {
 public:
  BoardsPutInPlace(RunProblems& problems, const RebuildThreads& threads)
      : problems_(problems),
        release_([](BoardStage::Batch&) {}, {.batches = false, .threads = threads.release}),
        commit_([this](BoardStage::Batch& batch) { commit(batch); }, {.batches = true, .threads = threads.commit}) {}
  void add(std::unique_ptr<CopiedBoard> board) { commit_.add(std::move(board)); }
  // Waits until every board handed over is in place, or left as it was.
  void finish() {
    commit_.finish();
    release_.finish();
  }

 private:
  void commit(BoardStage::Batch& batch) {
    std::vector<BoardReplacement*> replacements;
    for (const auto& board : batch) replacements.push_back(board->work.get());
    (void)commitBoardReplacements(replacements);
    for (auto& board : batch) {
      if (!board->work->status()) problems_.report(board->boardName, board->work->status());
      if (board->work->needsRecovery()) problems_.markRecoveryNeeded();
      release_.add(std::move(board));
    }
  }

  RunProblems& problems_;
  // Freeing a file can wait for the disk (the discard of its blocks), and those waits
  // overlap. Declared first: the commit stage hands its boards on to it.
  BoardStage release_;
  BoardStage commit_;
};

// The boards of the catalogue, in its order.
bool readCatalog(Env& env, const StorePaths& store, std::vector<CatalogRecord>* boards) {
  std::unique_ptr<File> catalog;
  if (!env.openFile(store.catalog(), OpenMode::kRead, &catalog).isOk()) return false;
  SequentialReader records(catalog.get());
  std::string line(CatalogRecord::kLength, '\0');
  while (records.read(line.data(), line.size()) == line.size()) boards->push_back(CatalogRecord::parse(line));
  return true;
}

// The end of the run of boards from `begin` on whose files no board of the run names again
// (whatever the case of the names).
size_t endOfDistinctBoards(const StorePaths& store, const std::vector<CatalogRecord>& boards, size_t begin) {
  std::unordered_set<std::string> seen;
  size_t end = begin;
  for (; end < boards.size(); ++end) {
    if (!seen.insert(lowerAsciiCase(store.indexFile(boards[end].fileName))).second) break;
  }
  return end;
}

}  // namespace

bool expireAndRebuild(Env& env, const Config& config, const std::string& date, const RebuildThreads& threads) {
  if (date == kRebuildOnly) {
    consoleWrite("<<< REBUILD >>>\n");
  } else {
    consolePrintf("<<< DELETE before %s >>>\n", date.c_str());
  }
  consoleWrite("\n");

  StorePaths storePaths(config);
  std::vector<CatalogRecord> boards;
  if (!readCatalog(env, storePaths, &boards)) return true;
  // One look at the whole directory: usually no replacement was cut short (a work file or
  // mark of any board is "<file>?.tmp"), and a look for each board, which reads the
  // directory through, would make a store of many boards cost the square of their number.
  const bool workFilesLeft = env.anyFileMatches(storePaths.rebuildAny("*"));
  RunProblems problems;
  BoardsPutInPlace putInPlace(problems, threads);
  WindowBuffer window;
  for (size_t begin = 0; begin < boards.size();) {
    const size_t end = endOfDistinctBoards(storePaths, boards, begin);
    // A board named again by the catalogue is in place before it is copied again.
    if (begin > 0) putInPlace.finish();
    for (; begin < end; ++begin) {
      const CatalogRecord& board = boards[begin];
      if (!isGeneratedBoardFileName(board.fileName)) {
        problems.report(board.boardName, Status::error(EINVAL, "its file name is not one this program makes"));
        continue;
      }
      const bool recover = workFilesLeft || problems.recoveryNeeded();
      if (auto prepared = prepareBoard(env, storePaths, board, date, recover, problems)) {
        if (auto copied = copyPreparedBoard(*prepared, date, window, problems)) putInPlace.add(std::move(copied));
      }
      problems.tell();
    }
  }
  putInPlace.finish();
  problems.tell();
  return !problems.any();
}

}  // namespace kobs
