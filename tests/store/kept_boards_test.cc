// Boards kept open while the import moves between them: a board selected again goes on with
// what was buffered for it, and the commit puts every board on the disk in the store's order
// across boards (catalogue, then every text, then every note file, then every index file),
// also when the process runs out of file handles or a flush fails on the way; the boards a
// commit closes are committed behind the caller, which waits for that before it takes one up.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/note_store.h"
#include "store/note_store_fixture.h"
#include "support/fault_env.h"
#include "support/pass_through_env.h"

namespace kobs {
namespace {

using testing::FaultEnv;
using testing::PassThroughEnv;
using testing::PassThroughFile;

// Records the name of every file flushed to the disk ("dir" for a directory), in order.
class SyncLogEnv final : public PassThroughEnv {
 public:
  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    std::unique_ptr<File> inner;
    Status st = PassThroughEnv::openFile(path, mode, &inner);
    if (st) *file = std::make_unique<LoggedFile>(std::move(inner), path.substr(path.find_last_of("/\\") + 1), this);
    return st;
  }
  Status syncDirectoryOf(const std::string& path) override {
    note("dir");
    return PassThroughEnv::syncDirectoryOf(path);
  }
  void note(const std::string& what) {
    std::lock_guard<std::mutex> hold(mutex_);
    syncs.push_back(what);
  }

  std::vector<std::string> syncs;

 private:
  class LoggedFile final : public PassThroughFile {
   public:
    LoggedFile(std::unique_ptr<File> inner, std::string name, SyncLogEnv* env)
        : PassThroughFile(std::move(inner)), name_(std::move(name)), env_(env) {}
    Status sync() override {
      env_->note(name_);
      return PassThroughFile::sync();
    }

   private:
    std::string name_;
    SyncLogEnv* env_;
  };
  std::mutex mutex_;
};

class KeptBoardsTest : public NoteStoreTest {
 protected:
  std::unique_ptr<NoteStore> importingStore(Env& env) {
    auto store = makeStore(env);
    store->setSortOnClose(true);
    store->setKeepBoardsOpen(true);
    EXPECT_EQ(store->openCatalog(), CatalogOpen::kOpened);
    return store;
  }
  void select(NoteStore& store, const std::string& file) {
    pend(store, "board" + file, "t", file);
    ASSERT_EQ(store.selectBoard(), 1) << file;
  }
  // The keys (basenote, response) of a note file's records, in file order.
  std::vector<std::string> noteKeys(const std::string& name) const {
    std::string notes = file(name);
    std::vector<std::string> keys;
    for (size_t i = 0; i + 82 <= notes.size(); i += 82) keys.push_back(notes.substr(i, 13));
    return keys;
  }
};

TEST_F(KeptBoardsTest, ABoardSelectedAgainGoesOnWithWhatWasBufferedForIt) {
  {
    auto store = importingStore(Env::host());
    select(*store, "001a");
    addBasenote(*store, 1, "one\r\n");
    addBasenote(*store, 2, "two\r\n");
    select(*store, "002b");
    EXPECT_FALSE(store->resumedKeptBoard());
    addBasenote(*store, 1, "b one\r\n");
    select(*store, "001a");
    EXPECT_TRUE(store->resumedKeptBoard());
    EXPECT_TRUE(store->keptOpen("002b"));
    ASSERT_EQ(store->indexRecordCount(), 2);
    ASSERT_EQ(store->readNoteRecord(1), 1);
    EXPECT_EQ(store->currentNote.basenote, 2);
    std::string text;
    ASSERT_TRUE(store->readText(store->currentNote.offset, store->currentNote.size, &text));
    EXPECT_EQ(text, "two\r\n");
    addBasenote(*store, 3, "three\r\n");
    addNote(*store, 1, 1, "re one\r\n");  // behind basenote 3: the commit sorts it in
    ASSERT_TRUE(store->commitBoards());
    EXPECT_FALSE(store->keptOpen("002b"));
  }
  EXPECT_EQ(leadingNumbers(file("001ai.kob"), 107), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(noteKeys("001an.kob"),
            (std::vector<std::string>{"000001 000000", "000001 000001", "000002 000000", "000003 000000"}));
  EXPECT_EQ(file("001ar.kob"), "one\r\ntwo\r\nthree\r\nre one\r\n");
  EXPECT_EQ(file("002br.kob"), "b one\r\n");
  EXPECT_FALSE(dir_.exists("001au.tmp"));
}

// What the store's user keeps with a board (its memo) is there whenever the board is taken
// up again while it is kept open, and goes with the board's files when they close: never
// handed to the board's next opening, which starts with none.
TEST_F(KeptBoardsTest, ABoardsMemoGoesWithItWhileKeptAndEndsWhenItsFilesClose) {
  struct Memo : BoardMemo {
    Memo(int* live, int id) : live(live), id(id) { ++*live; }
    ~Memo() override { --*live; }
    int* live;
    int id;
  };
  auto idOf = [](NoteStore& store) {
    const auto* memo = static_cast<const Memo*>(store.openBoardMemo());
    return memo ? memo->id : 0;
  };
  int live = 0;
  auto store = importingStore(Env::host());
  select(*store, "001a");
  store->setOpenBoardMemo(std::make_unique<Memo>(&live, 1));
  select(*store, "002b");
  EXPECT_EQ(idOf(*store), 0);
  store->setOpenBoardMemo(std::make_unique<Memo>(&live, 2));
  for (const char* board : {"001a", "002b", "001a"}) select(*store, board);
  EXPECT_EQ(idOf(*store), 1);
  EXPECT_EQ(live, 2);
  // Past the number of boards kept open, the commit closes the ones left longest ago.
  for (int i = 0; i < 80; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%03dx", i + 3);
    select(*store, name);
    store->setOpenBoardMemo(std::make_unique<Memo>(&live, i + 3));
  }
  ASSERT_FALSE(store->keptOpen("001a"));
  ASSERT_TRUE(store->keptOpen("081x"));
  select(*store, "081x");
  EXPECT_EQ(idOf(*store), 81);
  select(*store, "001a");
  EXPECT_EQ(idOf(*store), 0);
  ASSERT_TRUE(store->commitBoards());
  EXPECT_EQ(live, 0);
  // Out of file handles, the boards kept open close; the open board keeps its memo.
  select(*store, "002b");
  store->setOpenBoardMemo(std::make_unique<Memo>(&live, 2));
  select(*store, "001a");
  store->setOpenBoardMemo(std::make_unique<Memo>(&live, 1));
  ASSERT_TRUE(store->releaseFileHandles(Status::error(EMFILE, "open")));
  EXPECT_EQ(idOf(*store), 1);
  EXPECT_EQ(live, 1);
  select(*store, "002b");
  EXPECT_EQ(idOf(*store), 0);
}

// A board set aside keeps a little text unwritten (a mailbox is left after every mail, and
// would otherwise cost a write each time); a board with more writes it to the file then, so
// that the boards waiting hold little memory. Either way the text reads back whole.
TEST_F(KeptBoardsTest, ABoardSetAsideKeepsALittleTextUnwrittenAndWritesMore) {
  auto store = importingStore(Env::host());
  const std::string large(20000, 'x');
  select(*store, "001a");
  addBasenote(*store, 1, "one\r\n");
  select(*store, "002b");
  addBasenote(*store, 1, large);
  EXPECT_EQ(file("001ar.kob"), "");
  select(*store, "001a");
  EXPECT_EQ(file("002br.kob"), large);
  addBasenote(*store, 2, "two\r\n");
  std::string text;
  ASSERT_EQ(store->readNoteRecord(0), 1);
  ASSERT_TRUE(store->readText(store->currentNote.offset, store->currentNote.size, &text));
  EXPECT_EQ(text, "one\r\n");
  ASSERT_TRUE(store->commitBoards());
  EXPECT_EQ(file("001ar.kob"), "one\r\ntwo\r\n");
  EXPECT_EQ(file("002br.kob"), large);
}

// Past the number of boards kept open, the kept boards go to the disk and close, but the
// ones left last stay open: a mailbox met after every mail is sorted once, when the log
// ends, instead of at every such commit.
TEST_F(KeptBoardsTest, BoardsLeftLastStayOpenAcrossACommitAndAreSortedWhenTheyClose) {
  auto store = importingStore(Env::host());
  select(*store, "001a");
  addBasenote(*store, 2);
  addBasenote(*store, 1);  // out of order: the board's unsorted mark is made
  ASSERT_TRUE(dir_.exists("001au.tmp"));
  for (int i = 0; i < 80; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%03dx", i + 2);
    select(*store, name);
    addBasenote(*store, 1);
    select(*store, "001a");
  }
  EXPECT_FALSE(store->keptOpen("002x"));  // closed by a commit on the way
  EXPECT_TRUE(store->keptOpen("081x"));
  // Still unsorted, and on the disk as it stands.
  EXPECT_TRUE(dir_.exists("001au.tmp"));
  EXPECT_EQ(leadingNumbers(file("001ai.kob"), 107), (std::vector<int>{2, 1}));
  EXPECT_EQ(leadingNumbers(file("002xi.kob"), 107), (std::vector<int>{1}));
  ASSERT_TRUE(store->commitBoards());
  EXPECT_EQ(leadingNumbers(file("001ai.kob"), 107), (std::vector<int>{1, 2}));
  EXPECT_FALSE(dir_.exists("001au.tmp"));
  EXPECT_EQ(leadingNumbers(file("081xi.kob"), 107), (std::vector<int>{1}));
}

TEST_F(KeptBoardsTest, CommitFlushesTheCatalogueThenEveryTextThenEveryNoteFileThenEveryIndex) {
  SyncLogEnv env;
  auto store = importingStore(env);
  for (const char* board : {"001a", "002b", "003c"}) {
    select(*store, board);
    addBasenote(*store, 1);
  }
  select(*store, "001a");
  addBasenote(*store, 2);
  addNote(*store, 1, 1);  // out of order: the board's unsorted mark is made
  // Moving between boards flushed nothing, not even the catalogue's new records.
  EXPECT_EQ(env.syncs, std::vector<std::string>{});
  ASSERT_TRUE(store->commitBoards());
  // The boards' files, then the sort of the one board out of order: its sorted copy, then
  // the directory that it was renamed in.
  ASSERT_EQ(env.syncs.size(), 1u + 1 + 3 * 3 + 2);
  std::vector<std::string> kinds;
  for (size_t k = 0; k < 11; ++k) {
    const std::string& s = env.syncs[k];
    std::string kind = s == "notefile.kob" || s == "dir" ? s : s.substr(s.size() - 5, 1);
    if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
  }
  // The unsorted mark (of the board with records out of order) is flushed with its
  // directory before any record.
  EXPECT_EQ(kinds, (std::vector<std::string>{"notefile.kob", "dir", "r", "n", "i"}));
  EXPECT_EQ(env.syncs[11], "001an.tmp");
  EXPECT_EQ(env.syncs[12], "dir");
}

TEST_F(KeptBoardsTest, RunningOutOfFileHandlesCommitsTheKeptBoardsAndOpensAgain) {
  FaultEnv env;
  {
    auto store = importingStore(env);
    select(*store, "001a");
    addBasenote(*store, 1, "a\r\n");
    select(*store, "002b");
    addBasenote(*store, 1, "b\r\n");
    env.failOpens("003c", EMFILE, 1);
    select(*store, "003c");
    EXPECT_FALSE(store->keptOpen("001a"));
    EXPECT_FALSE(store->keptOpen("002b"));
    // Already on the disk, whole, before the new board's files were opened.
    EXPECT_EQ(file("001ar.kob"), "a\r\n");
    EXPECT_EQ(file("002bn.kob").size(), 82u);
    addBasenote(*store, 1, "c\r\n");
    ASSERT_TRUE(store->commitBoards());
  }
  EXPECT_EQ(file("003cr.kob"), "c\r\n");
  EXPECT_EQ(console_.output(), "");
}

TEST_F(KeptBoardsTest, ATextThatCannotBeFlushedLeavesEveryBoardWithoutTheRecordsThatPointAtIt) {
  // Two boards stored by an earlier run; the next run adds to both and the flush of one
  // board's text fails at the commit.
  {
    auto store = importingStore(Env::host());
    select(*store, "001a");
    addBasenote(*store, 1);
    select(*store, "002b");
    addBasenote(*store, 1);
    ASSERT_TRUE(store->commitBoards());
  }
  const std::string notesA = file("001an.kob"), indexB = file("002bi.kob"), notesB = file("002bn.kob");
  FaultEnv env;
  env.failSync("001ar.kob");
  {
    auto store = importingStore(env);
    select(*store, "001a");
    addBasenote(*store, 2);
    select(*store, "002b");
    addBasenote(*store, 2);
    EXPECT_FALSE(store->commitBoards());
    EXPECT_NE(store->writeFailure().message().find("001ar.kob"), std::string::npos) << store->writeFailure().message();
  }
  // No note or index record of this run reached any board: they follow the texts.
  EXPECT_EQ(file("001an.kob"), notesA);
  EXPECT_EQ(file("002bn.kob"), notesB);
  EXPECT_EQ(file("002bi.kob"), indexB);
}

// A write that fails at the commit, on the host's threads or in the one-by-one default:
// the store fails with the first failing file in the boards' order, and no record of this
// run reaches a file of the tier behind the failure, on any board.
TEST_F(KeptBoardsTest, AWriteThatFailsAtTheCommitStopsItBeforeTheRecordsThatFollow) {
  struct Case {
    const char* what;
    bool hostBatches;
    std::vector<std::string> failingWrites;
    std::string failure;  // the file the store's failure names
    bool notesKept;       // no note record of this run reached any board either
  };
  const std::vector<Case> cases = {
      {"a text, one by one", false, {"002br.kob"}, "002br.kob", true},
      {"a text, on the host's threads", true, {"002br.kob"}, "002br.kob", true},
      {"two texts, one by one", false, {"003cr.kob", "002br.kob"}, "002br.kob", true},
      {"two texts, on the host's threads", true, {"003cr.kob", "002br.kob"}, "002br.kob", true},
      {"a note file, on the host's threads", true, {"001an.kob"}, "001an.kob", false},
  };
  const std::vector<std::string> boards = {"001a", "002b", "003c"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& b : boards) {
      for (const char* kind : {"i.kob", "n.kob", "r.kob"}) std::remove(dir_.file(b + kind).c_str());
    }
    std::remove(dir_.file("notefile.kob").c_str());
    {
      auto store = importingStore(Env::host());
      for (const std::string& b : boards) {
        select(*store, b);
        addBasenote(*store, 1);
      }
      ASSERT_TRUE(store->commitBoards());
    }
    std::vector<std::string> notes, indexes;
    for (const std::string& b : boards) {
      notes.push_back(file(b + "n.kob"));
      indexes.push_back(file(b + "i.kob"));
    }
    FaultEnv env;
    if (c.hostBatches) env.useHostBatches();
    for (const std::string& w : c.failingWrites) env.failWrites(w);
    {
      auto store = importingStore(env);
      for (const std::string& b : boards) {
        select(*store, b);
        addBasenote(*store, 2);
      }
      EXPECT_FALSE(store->commitBoards());
      const std::string message = store->writeFailure().message();
      EXPECT_NE(message.find(c.failure), std::string::npos) << message;
    }
    for (size_t k = 0; k < boards.size(); ++k) {
      EXPECT_EQ(file(boards[k] + "i.kob"), indexes[k]) << boards[k];
      if (c.notesKept) {
        EXPECT_EQ(file(boards[k] + "n.kob"), notes[k]) << boards[k];
      }
    }
  }
}

}  // namespace
}  // namespace kobs

namespace kobs {
namespace {

using testing::FaultEnv;

// Past the number of boards kept open, the commit of the boards left longest ago goes
// behind the caller. These tests hold it there (FaultEnv::holdJobs) or run it on a thread
// of its own (FaultEnv::runJobsOnThreads), and check what the caller may do meanwhile.
class CommitBehindTest : public KeptBoardsTest {
 protected:
  static std::string name(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03dx", i);
    return buf;
  }
  static std::string text(int i, int number) { return "text " + name(i) + " " + std::to_string(number) + "\r\n"; }
  // Boards first .. last, one basenote each: selecting board 66 sets aside the 65th, and the
  // commit that follows closes boards 1 to 57 behind the caller (the last 8 stay open).
  void fillBoards(NoteStore& store, int first, int last) {
    for (int i = first; i <= last; ++i) {
      select(store, name(i));
      addBasenote(store, 1, text(i, 1));
    }
  }
  // A store importing into boards 1 to 70, the commit of boards 1 to 57 held behind it.
  std::unique_ptr<NoteStore> storeWithACommitHeld(FaultEnv& env) {
    env.holdJobs();
    auto store = importingStore(env);
    fillBoards(*store, 1, 70);
    EXPECT_EQ(env.jobsHeld(), 1);
    return store;
  }
};

TEST_F(CommitBehindTest, ABoardTakenUpAgainWhileItsCommitIsBehindHasItsRecords) {
  FaultEnv env;
  {
    auto store = storeWithACommitHeld(env);
    EXPECT_EQ(file("001xr.kob"), "");  // not written yet: the commit is held
    EXPECT_EQ(file("060xr.kob"), text(60, 1));  // stayed open, committed by the caller
    select(*store, "001x");
    EXPECT_EQ(env.jobsHeld(), 0);
    EXPECT_FALSE(store->resumedKeptBoard());
    ASSERT_EQ(store->indexRecordCount(), 1);
    ASSERT_EQ(store->noteRecordCount(), 1);
    ASSERT_EQ(store->readNoteRecord(0), 1);
    std::string read;
    ASSERT_TRUE(store->readText(store->currentNote.offset, store->currentNote.size, &read));
    EXPECT_EQ(read, text(1, 1));
    addBasenote(*store, 2, text(1, 2));
    ASSERT_TRUE(store->commitBoards());
  }
  EXPECT_EQ(leadingNumbers(file("001xi.kob"), 107), (std::vector<int>{1, 2}));
  EXPECT_EQ(file("001xr.kob"), text(1, 1) + text(1, 2));
  for (int i : {2, 57, 58, 70}) EXPECT_EQ(file(name(i) + "r.kob"), text(i, 1)) << i;
  EXPECT_EQ(console_.output(), "");
}

// A board the import came back to before (an announcement board met between others) is
// committed and closed by the caller, so that taking it up again soon waits for nothing.
TEST_F(CommitBehindTest, ABoardTakenUpAgainBeforeClosesInTheCallerAndWaitsForNothing) {
  FaultEnv env;
  env.holdJobs();
  auto store = importingStore(env);
  fillBoards(*store, 1, 2);
  select(*store, name(1));  // board 1 again
  addBasenote(*store, 2, text(1, 2));
  fillBoards(*store, 3, 70);
  ASSERT_EQ(env.jobsHeld(), 1);
  EXPECT_EQ(file("001xr.kob"), text(1, 1) + text(1, 2));  // committed already
  EXPECT_EQ(file("002xr.kob"), "");                       // behind, held
  select(*store, name(1));
  EXPECT_EQ(env.jobsHeld(), 1);
  EXPECT_EQ(store->indexRecordCount(), 2);
  select(*store, name(2));
  EXPECT_EQ(env.jobsHeld(), 0);
  EXPECT_EQ(store->indexRecordCount(), 1);
  ASSERT_TRUE(store->commitBoards());
}

TEST_F(CommitBehindTest, RunningOutOfFileHandlesWaitsForTheCommitBehind) {
  FaultEnv env;
  auto store = storeWithACommitHeld(env);
  env.failOpens("071x", EMFILE, 1);
  select(*store, "071x");
  EXPECT_EQ(env.jobsHeld(), 0);
  // The boards behind and the ones kept open are on the disk and closed.
  for (int i : {1, 57, 58, 70}) {
    EXPECT_FALSE(store->keptOpen(name(i))) << i;
    EXPECT_EQ(file(name(i) + "r.kob"), text(i, 1)) << i;
    EXPECT_EQ(file(name(i) + "n.kob").size(), 82u) << i;
  }
  addBasenote(*store, 1, text(71, 1));
  ASSERT_TRUE(store->commitBoards());
  EXPECT_EQ(file("071xr.kob"), text(71, 1));
}

// A commit on a thread of its own that fails: the store has failed by the next wait (a
// flush of the open board here), and from then on nothing more reaches the files: not the
// records of the boards of that commit, nor what was stored since.
TEST_F(CommitBehindTest, AFailureBehindIsTheStoresAtTheNextWaitAndNothingFollowsIt) {
  struct Case {
    const char* what;
    bool failFlush;  // else the write fails
  };
  for (const Case& c : {Case{"a write", false}, Case{"a flush", true}}) {
    SCOPED_TRACE(c.what);
    for (int i = 1; i <= 75; ++i) {
      for (const char* kind : {"i.kob", "n.kob", "r.kob"}) std::remove(dir_.file(name(i) + kind).c_str());
    }
    std::remove(dir_.file("notefile.kob").c_str());
    FaultEnv env;
    env.runJobsOnThreads();
    if (c.failFlush) {
      env.failSync("003xr.kob");
    } else {
      env.failWrites("003xr.kob");
    }
    {
      auto store = importingStore(env);
      fillBoards(*store, 1, 65);
      // Selecting board 66 hands the commit over. Stored meanwhile, or refused once the
      // failure is seen: never on the disk.
      for (int i = 66; i <= 75; ++i) {
        pend(*store, "board" + name(i), "t", name(i));
        if (store->selectBoard() == 1 && !store->writeFailed()) {
          store->currentIndex = IndexRecord{1, "95/03/07", "pcs01234", 0, "title", ' '};
          store->writeIndexRecord(store->indexRecordCount());
        }
      }
      EXPECT_FALSE(store->flushBoard());
      ASSERT_TRUE(store->writeFailed());
      EXPECT_NE(store->writeFailure().message().find("003xr.kob"), std::string::npos) << store->writeFailure().message();
      EXPECT_FALSE(store->commitBoards());
    }
    // No note or index record of the boards behind: they follow the texts.
    for (int i = 1; i <= 57; ++i) {
      EXPECT_EQ(file(name(i) + "n.kob"), "") << i;
      EXPECT_EQ(file(name(i) + "i.kob"), "") << i;
    }
    for (int i = 66; i <= 75; ++i) EXPECT_EQ(file(name(i) + "i.kob"), "") << i;
  }
}

}  // namespace
}  // namespace kobs
