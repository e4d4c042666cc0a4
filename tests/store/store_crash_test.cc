// The store's writes under crashes and failing disks: the sort at close, the order in which
// texts, note records and index lines reach the disk, a full disk during appends, the
// catalogue's in-place change, the recovery of a board's files at open, and catalogue file
// names that are not the program's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "store/board_replacement.h"
#include "store/note_store.h"
#include "store/note_store_fixture.h"
#include "support/crash_env.h"
#include "support/fake_terminal.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::CrashEnv;
using testing::FaultEnv;
using testing::IoKind;
using testing::TempDir;

std::string textOf(int basenote, int response) {
  return "text of " + std::to_string(basenote) + "." + std::to_string(response) + "\r\n";
}

class StoreCrashTest : public ::testing::Test {
 protected:
  StoreCrashTest() { config_.logDir = dir_.prefix(); }

  std::unique_ptr<NoteStore> openStore(Env& env) {
    auto store = std::make_unique<NoteStore>(env, config_);
    store->setSortBufferBound(20000);  // small boards already merge through the run file
    store->setSortOnClose(true);
    EXPECT_EQ(store->openCatalog(), CatalogOpen::kOpened);
    store->pendingCatalog = CatalogRecord{"001pcge", "pc.general", "title", ' '};
    EXPECT_EQ(store->selectBoard(), 1);
    return store;
  }

  // Stores an article as the import does: text first, then its note record, then (for a
  // basenote) its index line. False when the store refused any of it.
  static bool add(NoteStore& store, int basenote, int response) {
    std::string text = textOf(basenote, response);
    NoteRecord note = articleRecord(basenote, response, store.textEnd(), static_cast<int64_t>(text.size()));
    if (!store.appendText(text)) return false;
    store.currentNote = note;
    if (!store.writeNoteRecord(store.noteRecordCount())) return false;
    if (response != 0) return true;
    store.currentIndex = IndexRecord{basenote, "95/03/07", "pcs01234", 0, "title", ' '};
    return store.writeIndexRecord(store.indexRecordCount()) == 1;
  }

  // A board of `sorted` basenotes in order, closed; then `appended` more, out of order,
  // with responses, left open in the store that is answered.
  std::unique_ptr<NoteStore> boardWithAppendedRecords(Env& env, int appended) {
    {
      auto store = openStore(Env::host());
      for (int n = 1; n <= 300; ++n) EXPECT_TRUE(add(*store, 2 * n, 0));
    }
    auto store = openStore(env);
    for (int i = 0; i < appended; ++i) {
      int n = 2 * ((i * 37) % 300) + 1;
      if (!add(*store, n, 0) || !add(*store, n, 1)) break;
    }
    return store;
  }

  // What a fresh run finds on the board: each article's text its own, files of whole
  // records, the files in order; the articles by (basenote, response) with their counts.
  std::map<std::pair<int, int>, int> articlesFound() {
    std::map<std::pair<int, int>, int> found;
    auto store = openStore(Env::host());
    EXPECT_EQ(dir_.read("001pcgen.kob").size() % 82, 0u);
    EXPECT_EQ(dir_.read("001pcgei.kob").size() % 107, 0u);
    std::vector<int> indexNumbers;
    for (int32_t k = 0; k < store->indexRecordCount(); ++k) {
      EXPECT_EQ(store->readIndexRecord(k), 1);
      indexNumbers.push_back(store->currentIndex.number);
    }
    EXPECT_TRUE(std::is_sorted(indexNumbers.begin(), indexNumbers.end()));
    std::pair<int, int> previous{-1, -1};
    for (int32_t k = 0; k < store->noteRecordCount(); ++k) {
      EXPECT_EQ(store->readNoteRecord(k), 1);
      NoteRecord r = store->currentNote;
      std::pair<int, int> key{r.basenote, r.response};
      EXPECT_LE(previous, key);
      previous = key;
      std::string text;
      store->readText(r.offset, r.size, &text);
      EXPECT_EQ(text, textOf(r.basenote, r.response)) << "record " << k;
      ++found[key];
      // A basenote's index line comes with its note record, never before it.
    }
    for (int n : indexNumbers) EXPECT_TRUE(found.count({n, 0})) << "index line " << n << " without its article";
    EXPECT_FALSE(dir_.exists("001pcgeu.tmp"));
    EXPECT_FALSE(dir_.exists("001pcgei.tmp"));
    EXPECT_FALSE(dir_.exists("001pcgen.tmp"));
    return found;
  }

  TempDir dir_;
  Config config_;
  CapturedConsole console_;
};

// Every change of the close of a board with appended records (the flushes in order, the
// sort of both files, the renames, the mark's removal), cut by a kill and by a power loss:
// the next run finds every article stored before the close once, and at most those.
TEST_F(StoreCrashTest, CrashAtEveryChangeOfTheSortAtCloseLosesAndDoublesNothing) {
  CrashEnv counting;
  auto undisturbed = boardWithAppendedRecords(counting, 40);
  const long before = counting.changes();
  undisturbed.reset();
  const long total = counting.changes() - before;
  ASSERT_GT(total, 10);
  const std::map<std::pair<int, int>, int> all = articlesFound();
  ASSERT_EQ(all.size(), 300u + 80u);

  for (bool powerLoss : {false, true}) {
    for (long n = 0; n <= total; ++n) {
      SCOPED_TRACE("crash after change " + std::to_string(n) + " of the close" + (powerLoss ? ", power lost" : ""));
      for (const char* f : {"notefile.kob", "001pcgei.kob", "001pcgen.kob", "001pcger.kob", "001pcgeu.tmp"}) {
        ::unlink(dir_.file(f).c_str());
      }
      CrashEnv env;
      auto store = boardWithAppendedRecords(env, 40);
      env.crashAfter(n, powerLoss);
      store.reset();
      std::map<std::pair<int, int>, int> found = articlesFound();
      for (const auto& [key, count] : found) {
        EXPECT_EQ(count, 1) << key.first << "." << key.second;
        EXPECT_TRUE(all.count(key));
      }
      // What was still buffered may be lost (the next import stores it again); once the
      // close is through, nothing is.
      if (n == total) {
        EXPECT_EQ(found.size(), all.size());
      }
      // The 300 basenotes closed before are never lost.
      for (int b = 1; b <= 300; ++b) EXPECT_TRUE(found.count({2 * b, 0})) << b;
    }
  }
}

TEST_F(StoreCrashTest, FailedSortKeepsTheUnsortedMarkSoTheNextOpenSortsAgain) {
  FaultEnv env;
  env.failOpen("001pcgen.tmp", true);
  auto store = boardWithAppendedRecords(env, 20);
  store->closeBoard();
  EXPECT_TRUE(store->writeFailed());
  EXPECT_NE(store->writeFailure().message().find("001pcgen.tmp"), std::string::npos) << store->writeFailure().message();
  store.reset();
  EXPECT_TRUE(dir_.exists("001pcgeu.tmp"));

  // Sorted at the next open, and every article found by the searches.
  auto again = openStore(Env::host());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(again->findArticle(2 * ((i * 37) % 300) + 1, 1), 1) << i;
  again.reset();
  EXPECT_EQ(articlesFound().size(), 340u);
}

// A full disk at the n-th write of the appends or the close: the store keeps what reached
// it whole (no record without its text, no index line without its record), says which file
// failed, and writes nothing more.
TEST_F(StoreCrashTest, FullDiskAtAnyWriteLeavesAConsistentStoreAndTheFailure) {
  CrashEnv counting;
  boardWithAppendedRecords(counting, 40).reset();
  const long writes = counting.count(IoKind::kWrite);
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("full at write " + std::to_string(n));
    for (const char* f : {"notefile.kob", "001pcgei.kob", "001pcgen.kob", "001pcger.kob", "001pcgeu.tmp"}) {
      ::unlink(dir_.file(f).c_str());
    }
    {
      auto setup = openStore(Env::host());
      for (int b = 1; b <= 300; ++b) add(*setup, 2 * b, 0);
    }
    CrashEnv env;
    env.failAt(IoKind::kWrite, n, ENOSPC, true);
    auto store = openStore(env);
    for (int i = 0; i < 40; ++i) {
      int b = 2 * ((i * 37) % 300) + 1;
      if (!add(*store, b, 0) || !add(*store, b, 1)) break;
    }
    store->closeBoard();
    bool failed = store->writeFailed();
    std::string message = store->writeFailure().message();
    store.reset();
    std::map<std::pair<int, int>, int> found = articlesFound();
    for (int b = 1; b <= 300; ++b) EXPECT_TRUE(found.count({2 * b, 0})) << b;
    if (failed) {
      EXPECT_NE(message.find("001pcge"), std::string::npos) << message;
    }
  }
}

TEST_F(StoreCrashTest, CatalogueRecordChangedInPlaceIsAsBeforeOrAsAfterAfterACrash) {
  {
    auto store = openStore(Env::host());
    store->pendingCatalog = CatalogRecord{"002ot", "other", "Other", ' '};
    ASSERT_EQ(store->selectBoard(), 1);
  }
  const std::string before = dir_.read("notefile.kob");
  std::string after = before;
  after[79] = '*';
  for (long n = 0; n < 12; ++n) {
    for (bool powerLoss : {false, true}) {
      dir_.write("notefile.kob", before);
      ::unlink(dir_.file("notefile.tmp").c_str());
      CrashEnv env;
      NoteStore store(env, config_);
      ASSERT_EQ(store.openCatalog(), CatalogOpen::kOpened);
      env.crashAfter(n, powerLoss);
      store.pendingCatalog = CatalogRecord{"001pcge", "pc.general", "title", '*'};
      store.selectBoard();
      std::string now = dir_.read("notefile.kob");
      EXPECT_TRUE(now == before || now == after) << n;
    }
  }
}

TEST_F(StoreCrashTest, ReplacementCutShortIsFinishedBeforeTheBoardIsOpened) {
  {
    auto store = openStore(Env::host());
    add(*store, 1, 0);
  }
  // A replacement of the board's files that stopped after its first rename.
  StorePaths paths(config_.logDir);
  CrashEnv env;
  {
    BoardReplacement r(env, paths, "001pcge");
    ASSERT_TRUE(r.create().isOk());
    std::string index = dir_.read("001pcgei.kob"), notes = dir_.read("001pcgen.kob"), text = dir_.read("001pcger.kob");
    ASSERT_TRUE(r.file(kBoardIndex)->writeAt(0, index.data(), index.size()).isOk());
    ASSERT_TRUE(r.file(kBoardNote)->writeAt(0, notes.data(), notes.size()).isOk());
    std::string more = text + "trailing text no record points at";
    ASSERT_TRUE(r.file(kBoardText)->writeAt(0, more.data(), more.size()).isOk());
    env.crashAfter(6);  // three flushes, the mark, its directory, the first rename
    r.commit();
  }
  ASSERT_TRUE(dir_.exists("001pcgec.tmp"));
  ASSERT_TRUE(dir_.exists("001pcger.tmp"));

  auto store = openStore(Env::host());
  EXPECT_FALSE(dir_.exists("001pcgec.tmp"));
  EXPECT_FALSE(dir_.exists("001pcger.tmp"));
  EXPECT_EQ(store->textEnd(), static_cast<int64_t>(textOf(1, 0).size() + 33));
}

TEST_F(StoreCrashTest, CatalogueFileNameThatIsNoGeneratedNameIsReportedAndNeverOpened) {
  dir_.makeDir("log");
  config_.logDir = dir_.prefix() + "log\\";
  for (const char* name : {"..\\..\\x", "a.b", "a/b"}) {
    NoteStore store(Env::host(), config_);
    ASSERT_EQ(store.openCatalog(), CatalogOpen::kOpened);
    store.pendingCatalog = CatalogRecord{name, std::string("board ") + name, "title", ' '};
    EXPECT_EQ(store.selectBoard(), 0) << name;
    EXPECT_EQ(store.boardFilesOpen(), 0);
    EXPECT_NE(store.openFailure().message().find(std::string("'") + name + "'"), std::string::npos)
        << store.openFailure().message();
  }
  EXPECT_FALSE(dir_.exists("xi.kob"));
  EXPECT_FALSE(dir_.exists("../xi.kob"));
  EXPECT_FALSE(dir_.exists("log/a.bi.kob"));
}

}  // namespace
}  // namespace kobs
