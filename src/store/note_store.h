// The notes store: the catalogue of boards (notefile.kob) and the files of at most one open
// board (index i.kob, note n.kob, text r.kob), with the pending records the import fills,
// the current records the reader looks at, and the read cursor.
//
// What must stay true:
// - The index and note files are in ascending byte order up to their sorted counts; records
//   written behind the sorted part are put in order when the board is closed with the
//   sort-on-close switch on, and a board left unsorted by a crash (its unsorted mark is
//   present) is put in order when it is opened again. A board without its mark is in order
//   from its first record to its last: a record that would break the order makes the mark
//   first.
// - Only one kobs uses a store at a time: openCatalog takes kobs.lck in the log directory.
// - Records are never written with a length other than their layout's: writers refuse
//   numbers that do not fit and say so.
// - Destruction closes the open board and the boards kept open (sorting them when the
//   switch is on), then the catalogue, then releases the lock.
// - What reaches the disk comes in this order: a text before the note records that point
//   at it, note records before the index lines that count them (each flushed to the disk
//   before the next is written). A sort writes a sorted copy beside the file and renames it
//   over the file once it is on the disk, so a file is never left half sorted; the board's
//   unsorted mark goes only after both files are sorted.
// - The first failed write, flush, rename or sort is kept (writeFailure()); from then on the
//   store writes nothing more, and what was still buffered is dropped rather than written
//   behind what was lost, so the store stays as it was before the article that failed.
// - A commit of boards kept open may run behind the caller (Env::runBehind), at most one at
//   a time: its boards belong to it until it has ended, so a board of it is taken up again,
//   and anything else that must follow it (the next commit, the end of a log, a flush, a
//   release of file handles, a sort, the destruction) begins, only after a wait for it. Its
//   failure is the store's at once (writeFailed() is safe from any thread).
// - A board's files are recovered (store/board_replacement.h) before they are opened, when
//   the store holds work files; a board whose catalogue file name is not one the program
//   makes is never opened.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "console/message_sink.h"
#include "platform/env.h"
#include "store/board_files.h"
#include "store/catalog_record.h"
#include "store/index_record.h"
#include "store/note_record.h"
#include "store/record_file.h"
#include "store/store_paths.h"
#include "store/text_file.h"

namespace kobs {

enum class CatalogOpen {
  kOpened,  // the catalogue is open
  kFailed,  // it could not be opened or created ("Can't open" was printed); the store
            // goes on without catalogue
  kLocked,  // another kobs holds the store: its one-line message was printed, nothing
            // was touched; the run should end with status 1
};

// The number and response count of one index record: what a pass over every basenote of
// a board (next unread, the board list's unread test) needs of it.
struct BasenoteEntry {
  int32_t number = 0;
  int32_t responseCount = 0;
};

// Values of the unread-state table, used by the board list.
enum UnreadState : int8_t { kUnreadUnknown = 0, kNoUnread = 1, kSomeUnread = 2 };

class NoteStore {
 public:
  NoteStore(Env& env, const Config& config);
  ~NoteStore();
  NoteStore(const NoteStore&) = delete;
  NoteStore& operator=(const NoteStore&) = delete;

  const StorePaths& paths() const { return paths_; }
  Env& env() { return env_; }
  const Config& config() const { return config_; }
  // Where the store reports files it cannot open (the console unless the caller says
  // otherwise). The sink must outlive its use here.
  void setMessageSink(MessageSink& sink) { messages_ = &sink; }
  MessageSink& messageSink() const { return *messages_; }

  // --- The catalogue ---

  // Takes the store's lock, then opens notefile.kob (created when missing). Clears the
  // open board file name and sets every unread state to 0.
  CatalogOpen openCatalog();
  // True when openCatalog found the store locked by another process.
  bool lockHeld() const { return lockHeld_; }
  bool catalogOpen() const { return catalog_.isOpen(); }
  int32_t catalogCount() const { return catalog_.count(); }
  // Record k into currentCatalog. 1 when read, 0 when the catalogue is not open or k is
  // outside it.
  int readCatalogRecord(int32_t k);
  // The file name of record k as readCatalogRecord reads it, into *fileName: from the
  // records the catalogue's lookups have parsed already when they hold it (currentCatalog
  // then untouched), else through readCatalogRecord. 1 when read, 0 as that fails.
  int catalogFileName(int32_t k, std::string* fileName);
  // A catalogue record of that board name and title exists: selectBoard would take that
  // board up rather than make a new one.
  bool catalogued(const std::string& boardName, const std::string& boardTitle) {
    return catalogPosition(boardName, boardTitle) >= 0;
  }
  // currentCatalog as record k; k not below the count makes the count k + 1 (k beyond the
  // count leaves a gap of blanks). 1 when written.
  int writeCatalogRecord(int32_t k);

  // One per catalogued board (never fewer entries than catalogCount()).
  int unreadState(int32_t k) const;
  void setUnreadState(int32_t k, int state);

  // --- The open board ---

  // Selects or creates the board described by pendingCatalog (all four fields filled by
  // the caller; the file name counts only for a new board). 1 when the board is open, or
  // when it is the board opened last (then nothing is closed, opened or written, even when
  // its files were closed meanwhile); 0 when one of its files could not be opened.
  int selectBoard();
  // Forgets the board opened last, so that the next selectBoard of it opens its files again
  // (the import, after it closed a board at the end of a log).
  void forgetOpenBoard() { openBoardName.clear(); }
  // Opens the three files of the board named openBoardName. 1 when all three are open.
  int openBoardFiles();
  // Why the last openBoardFiles answered 0 (ok when it did not): a file that could not be
  // opened or made ("Can't open" went to the message sink), a catalogue file name that is
  // not one the program makes, or a recovery of the board's files that failed. The caller
  // decides how to tell it.
  const Status& openFailure() const { return openFailure_; }
  // Closes the open board's files, sorting the index and note files first when the
  // sort-on-close switch is on and records lie behind their sorted parts. 1 when every
  // file closed cleanly.
  int closeBoard();
  int boardFilesOpen() const;
  // One of the three files of the board of that file name exists (whatever the case of
  // their names).
  bool boardFilesExist(const std::string& fileName);
  // Keeping boards open (the import): from then on closeBoard leaves the board's files open
  // with what is buffered for them, and a later selection of the board goes on with them;
  // nothing of such a board need be on the disk until commitBoards. At most a few dozen
  // boards stay open; more (or their buffers growing large, or the process running out of
  // file handles) commits them first.
  void setKeepBoardsOpen(bool on) { keepBoardsOpen_ = on; }
  // Closes the open board and every board kept open, each on the disk in the store's order
  // and sorted as closeBoard would: texts of all of them first, then their notes, then their
  // index lines. False when a write, flush or sort failed (kept as the store's failure).
  bool commitBoards();
  // The last openBoardFiles took up a board kept open, with the records and texts buffered
  // for it (not a board opened afresh).
  bool resumedKeptBoard() const { return resumedKeptBoard_; }
  // For a caller whose open failed with `failed`: when that says the process is out of file
  // handles and boards are kept open behind the open one, they go to the disk as
  // commitBoards puts them there and close, and the answer is true: try again. The open
  // board stays as it is.
  bool releaseFileHandles(const Status& failed);
  // The board of that file name is kept open behind the open one (once a commit of it that
  // runs behind has ended).
  bool keptOpen(const std::string& fileName);
  // Puts everything written to the open board on the disk, in the store's order. False
  // when that failed (kept as the store's failure).
  bool flushBoard();
  // What the store's user keeps with the open board (BoardMemo): null when none was given
  // since the board's files were opened, or when no board is open. Setting it while no
  // board is open drops it.
  BoardMemo* openBoardMemo() const { return board_->memo.get(); }
  void setOpenBoardMemo(std::unique_ptr<BoardMemo> memo);
  // The board of pendingCatalog is a mailbox board (wide records).
  bool isMailboxBoard() const { return pendingCatalog.isMailbox(); }

  // Index records: readIndexRecord(k) into currentIndex; writeIndexRecord(k) writes
  // currentIndex as record k (k == count appends). 1 on success; 0 when the file is not
  // open, k is out of range, or (writes) a number of the record does not fit its field:
  // then nothing is written and the counts are unchanged.
  int readIndexRecord(int32_t k);
  int writeIndexRecord(int32_t k);
  // Raises index record k's response count to `count` where it is lower, every other byte
  // of the record as it was and currentIndex untouched: the check made for every response
  // stored. 1 when the record holds at least `count` afterwards.
  int raiseResponseCount(int32_t k, int32_t count);
  // Note records, the same with currentNote.
  int readNoteRecord(int32_t k);
  // Note record k's basenote and response numbers alone (NoteRecord::parseKey) into *key,
  // currentNote untouched: for the probes of a search.
  int readNoteKey(int32_t k, NoteKey* key);
  int writeNoteRecord(int32_t k);

  int32_t indexRecordCount() const { return board_->index.count(); }
  int32_t indexSortedCount() const { return board_->indexSorted; }
  int32_t noteRecordCount() const { return board_->note.count(); }
  int32_t noteSortedCount() const { return board_->noteSorted; }
  size_t indexRecordLength() const { return board_->index.length(); }
  size_t noteRecordLength() const { return board_->note.length(); }
  // The import lowers a sorted count when it renumbers records inside the sorted part;
  // a value not below the current sorted count changes nothing.
  void lowerIndexSortedCount(int32_t position);
  void lowerNoteSortedCount(int32_t position);

  // Binary search over the sorted part of the index file. On success indexCursor points to
  // the basenote's record and currentIndex holds it; on failure both are as before.
  int findBasenote(int32_t number);
  // Binary search over the sorted part of the note file. On success noteCursor points to
  // the article, basenoteCursor to its basenote's own record (response 0) and currentNote
  // holds the article; on failure the cursors are as before and currentNote is reread at
  // noteCursor.
  int findArticle(int32_t basenote, int32_t response);

  // --- Reading without moving: values for passes over the board (searches, lists) that
  // must leave the cursor and the current records as they are ---

  // Record k of the open board's index or note file; nothing when it cannot be read.
  std::optional<IndexRecord> indexRecordAt(int32_t k);
  std::optional<NoteRecord> noteRecordAt(int32_t k);
  // The bytes of index record k as the store holds them, valid until the index file next
  // changes; false when it cannot be read.
  bool viewIndexRecord(int32_t k, std::string_view* out);
  // The bytes of records first .. first + n - 1 (fewer at the end of the file), for passes
  // that read a file whole. False when the file is not open, first is outside it, or the
  // read failed; a failed read of records the file holds fails the store, as every record
  // read does, so that a pass cannot take what it could not read for what is not there.
  bool readIndexRecords(int32_t first, int32_t n, std::string* bytes);
  bool readNoteRecords(int32_t first, int32_t n, std::string* bytes);
  // The open board's records have the wide layout of a mailbox board.
  bool openBoardWide() const { return board_->wide; }
  // Position in the sorted part of the note file of the article, -1 when it is not there:
  // findArticle's search without its moves.
  int32_t notePosition(int32_t basenote, int32_t response);
  // Position in the sorted part of the index file of the basenote, -1 when it is not there:
  // findBasenote's search without its moves (over basenotes() once that has been read).
  // Both fail the store when a probe cannot be read, as findBasenote and findArticle do.
  int32_t indexPosition(int32_t number);
  // Number and response count of every record of the sorted part of the index file, in file
  // order: read whole once, then kept while the board's files stay as they are.
  const std::vector<BasenoteEntry>& basenotes();
  // Changes whenever the open board's index file may have changed (a board opened or
  // closed, an index record written, a sorted count lowered).
  uint64_t boardRevision() const { return revision_; }
  // The same for the open board alone: kept while the board is kept open behind others,
  // new when it is opened afresh (0: no board open).
  uint64_t indexRevision() const { return board_->indexRevision; }

  // The text file: where the next text goes, appending to it, reading an article's text.
  bool textFileOpen() const { return board_->text.isOpen(); }
  int64_t textEnd() const { return board_->text.end(); }
  bool appendText(std::string_view bytes);
  bool readText(int64_t offset, int64_t size, std::string* out);

  // The first write, flush, sort or read of a record that failed since the catalogue was
  // opened (ok when none): its message names the file.
  const Status& writeFailure() const;
  bool writeFailed() const { return failed_.load(std::memory_order_acquire); }

  // The sort-on-close switch: off at start; the log import switches it on.
  void setSortOnClose(bool on) { sortOnClose_ = on; }
  bool sortOnClose() const { return sortOnClose_; }
  // The work-memory bound of the sort at close (tests lower it).
  void setSortBufferBound(size_t bytes) { sortBound_ = bytes; }

  // --- Fields, named as the store's users know them ---

  std::string openBoardName;      // file name of the board whose files were opened last
  CatalogRecord pendingCatalog;   // the board the next selectBoard selects or creates
  IndexRecord pendingBasenote;    // filled by the import before it stores a basenote
  NoteRecord pendingArticle;      // filled by the import before it stores an article
  CatalogRecord currentCatalog;   // the catalogue record read or written last
  IndexRecord currentIndex;       // the index record read or written last
  NoteRecord currentNote;         // the note record read or written last
  int32_t boardIndex = 0;         // catalogue index of the board last selected by number
  int32_t indexCursor = 0;        // position of the current basenote in the index file
  int32_t basenoteCursor = 0;     // position of the current basenote's own note record
  int32_t noteCursor = 0;         // position of the current article in the note file
  int32_t lastItemNumber = 0;     // last announcement or news number of the current board

 private:
  using KeptBoards = std::vector<std::unique_ptr<BoardFiles>>;
  KeptBoards::const_iterator findKept(const std::string& fileName) const;
  std::unique_ptr<BoardFiles> newBoardFiles();
  // The spare files never opened when there are, else new ones.
  std::unique_ptr<BoardFiles> freshBoardFiles();
  bool keepsOrder(RecordFile& file, int32_t k, const std::string& record);
  bool sameAsStored(RecordFile& file, int32_t k, const std::string& record);
  int putIndexRecord(int32_t k, const std::string& rec);
  void markUnsorted();
  bool setOpenBoardAside();
  bool keepOpenBoard();
  // Puts the boards kept open on the disk, then closes all but the `keep` set aside last;
  // with `keep` above 0, the ones that close behind the caller (after a wait for the commit
  // behind, if any).
  bool commitKeptBoards(size_t keep);
  // The boards (in the order of their names) on the disk in the store's order, then the
  // ones set aside before keptFrom closed (all of them after a failure): what a commit
  // does; the commit behind runs it on its thread. Touches only these boards, the Env and
  // the store's failure.
  static constexpr uint64_t kCloseAll = UINT64_MAX;
  void commitInOrder(const KeptBoards& boards, uint64_t keptFrom, bool sort);
  // Waits for the commit behind, if any.
  void waitForCommit();
  bool inFlight(const std::string& fileName) const;
  int closeOpenBoardFiles();
  bool closeBoardFiles(BoardFiles& board, bool sort);
  void sortBoardFiles(BoardFiles& board, bool all);
  bool appendedInOrder(RecordFile& file, int32_t sorted);
  bool sortBoardFile(BoardFiles& board, RecordFile& file, int32_t* sorted, bool all, const std::string& path,
                     const std::string& workPath);
  bool sortIntoPlace(RecordFile& file, const std::string& path, const std::string& workPath, int32_t sorted);
  bool fail(const Status& st);
  int readFailed(const RecordFile& file, int32_t k, const std::string& path);
  Status markOnDisk(BoardFiles& board);
  Status flushTextToDisk(BoardFiles& board);
  Status flushNotesToDisk(BoardFiles& board);
  bool rewriteCatalogRecord(int32_t k, const std::string& record);
  int32_t catalogPosition(std::string_view boardName, std::string_view boardTitle);
  const CatalogRecord* catalogRecordAt(int32_t k);
  void forgetCatalogTable();

  Env& env_;
  const Config& config_;
  MessageSink* messages_ = &consoleMessages();
  StorePaths paths_;
  std::unique_ptr<FileLock> lock_;
  bool lockHeld_ = false;
  RecordFile catalog_;
  // The catalogue records [0, catalogIndexed_) as read, and the position of the first of
  // each name and title among them: an import moving between boards neither reads the
  // catalogue nor parses a record at every move. A record rewritten drops the table.
  struct CatalogKey {
    std::string_view name, title;  // into catalogRecords_, whose records never move or change
    bool operator==(const CatalogKey&) const = default;
  };
  struct CatalogKeyHash {
    size_t operator()(const CatalogKey& k) const;
  };
  std::deque<CatalogRecord> catalogRecords_;
  std::unordered_map<CatalogKey, int32_t, CatalogKeyHash> catalogIndex_;
  int32_t catalogIndexed_ = 0;
  // The positions the table answered last, the latest first (-1: none): an import moving
  // among a few boards (a mailbox and back) finds them again without hashing their names.
  std::array<int32_t, 4> recentPositions_;
  // The open board's files (never null; closed when no board is open) and the boards kept
  // open behind it, the one set aside last at the back.
  std::unique_ptr<BoardFiles> board_;
  KeptBoards kept_;
  // The boards of the commit behind (in the order of their names): its job's, which
  // destroys them once they are closed. Their memory is not in keptBytes_: one commit's
  // boards at most, within the same bounds as the boards kept. Their names are the caller's,
  // until waitForCommit.
  KeptBoards inFlight_;
  std::vector<std::string> inFlightNames_;
  std::unique_ptr<JobBehind> commitBehind_;
  std::unique_ptr<BoardFiles> spareBoard_;  // fresh files for the next board set aside
  bool sortOnClose_ = false;
  bool keepBoardsOpen_ = false;
  bool resumedKeptBoard_ = false;
  bool catalogUnsynced_ = false;  // a catalogue record appended while boards were kept open
  std::string spareTextBuffer_;   // the append buffer of the board kept open last
  // The board file name that boardFilesExist last found without any of its files; the next
  // opening of that board makes them without looking for another case of their names.
  std::string knownMissing_;
  size_t keptBytes_ = 0;  // the memory the boards in kept_ take (BoardFiles::memoryBytes)
  uint64_t setAsides_ = 0;
  // The buffer records are made in for writing, kept so that storing an article allocates none.
  std::string record_;
  bool recoveryPending_ = false;  // the log directory held work files when it was opened
  // failure_ is written once, under failureMutex_, before failed_ says so (a commit behind
  // fails the store from its thread); it is read only once failed_ is set.
  std::mutex failureMutex_;
  std::atomic<bool> failed_{false};
  Status failure_;
  Status openFailure_;
  size_t sortBound_;
  std::vector<int8_t> unread_;
  uint64_t revision_ = 1;
  uint64_t basenotesRevision_ = 0;  // the revision basenotes_ was read at; 0: never
  std::vector<BasenoteEntry> basenotes_;
};

}  // namespace kobs
