// Replacing a board's files: after a kill or a power loss at any change of a commit, the
// board's recovery leaves it wholly as it was or wholly replaced; a stray work file never
// replaces a board; failures leave the board as it was and say so.
#include "store/board_replacement.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "support/crash_env.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::CrashEnv;
using testing::FaultEnv;
using testing::IoKind;
using testing::TempDir;

constexpr const char* kBoard = "001pcge";
const char* const kSuffixes[] = {"i.kob", "n.kob", "r.kob"};
const char* const kLeftovers[] = {"i.tmp", "n.tmp", "r.tmp", "c.tmp"};

class BoardReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paths_ = std::make_unique<StorePaths>(dir_.prefix());
    for (const char* s : kSuffixes) dir_.write(std::string(kBoard) + s, std::string("old ") + s);
  }

  std::string board() const {
    std::string all;
    for (const char* s : kSuffixes) all += dir_.read(std::string(kBoard) + s) + "|";
    return all;
  }
  std::string oldBoard() const { return "old i.kob|old n.kob|old r.kob|"; }
  std::string newBoard() const { return "new index|new notes|new text|"; }
  void expectNoLeftovers() const {
    for (const char* s : kLeftovers) EXPECT_FALSE(dir_.exists(std::string(kBoard) + s)) << s;
  }

  // Writes the new contents into a replacement's work files and commits it.
  Status replace(Env& env, unsigned files = kAllBoardFiles) {
    BoardReplacement r(env, *paths_, kBoard, files);
    if (Status st = r.create(); !st) return st;
    const std::pair<BoardFile, std::string> contents[] = {
        {kBoardIndex, "new index"}, {kBoardNote, "new notes"}, {kBoardText, "new text"}};
    for (const auto& [which, bytes] : contents) {
      if (File* f = r.file(which)) {
        if (Status st = f->writeAt(0, bytes.data(), bytes.size()); !st) return st;
      }
    }
    return r.commit();
  }

  TempDir dir_;
  std::unique_ptr<StorePaths> paths_;
};

TEST_F(BoardReplacementTest, CommitReplacesEveryFileAndLeavesNothingBehind) {
  ASSERT_TRUE(replace(Env::host()).isOk());
  EXPECT_EQ(board(), newBoard());
  expectNoLeftovers();
  EXPECT_TRUE(recoverBoardFiles(Env::host(), *paths_, kBoard).isOk());
  EXPECT_EQ(board(), newBoard());
}

TEST_F(BoardReplacementTest, OnlyTheNamedFilesAreReplaced) {
  ASSERT_TRUE(replace(Env::host(), kBoardIndex | kBoardNote).isOk());
  EXPECT_EQ(board(), "new index|new notes|old r.kob|");
  expectNoLeftovers();
}

// Every change of a commit, cut by a kill and by a power loss: the recovery that the next
// run makes finds the board wholly old or wholly new, and nothing left over.
TEST_F(BoardReplacementTest, CrashAtEveryChangeIsFinishedOrUndoneByTheRecovery) {
  CrashEnv counting;
  ASSERT_TRUE(replace(counting).isOk());
  const long total = counting.changes();
  ASSERT_GT(total, 8);
  for (bool powerLoss : {false, true}) {
    for (long n = 0; n <= total; ++n) {
      SetUp();
      for (const char* s : kLeftovers) ::unlink(dir_.file(std::string(kBoard) + s).c_str());
      CrashEnv env;
      env.crashAfter(n, powerLoss);
      Status st = replace(env);
      // A mark left behind after the renames is no failure of the commit.
      if (n < total - 1) {
        EXPECT_EQ(st.isOk(), !env.crashed()) << n;
      }
      ASSERT_TRUE(recoverBoardFiles(Env::host(), *paths_, kBoard).isOk()) << n;
      std::string now = board();
      EXPECT_TRUE(now == oldBoard() || now == newBoard()) << "crash after " << n << (powerLoss ? " (power)" : "") << ": " << now;
      // Once a rename may have happened, the board must come out new.
      if (n >= total - 4 && !powerLoss) {
        EXPECT_EQ(now, newBoard()) << n;
      }
      expectNoLeftovers();
    }
  }
}

TEST_F(BoardReplacementTest, StrayOrEmptyWorkFilesWithoutMarkNeverReplaceTheBoard) {
  dir_.write(std::string(kBoard) + "i.tmp", "");
  dir_.write(std::string(kBoard) + "n.tmp", "half a note file");
  ASSERT_EQ(::symlink(dir_.file("elsewhere").c_str(), dir_.file(std::string(kBoard) + "r.tmp").c_str()), 0);
  dir_.write(std::string(kBoard) + "c.tmp", "work");  // no mark of the program's: not empty

  ASSERT_TRUE(recoverBoardFiles(Env::host(), *paths_, kBoard).isOk());

  EXPECT_EQ(board(), oldBoard());
  expectNoLeftovers();
}

TEST_F(BoardReplacementTest, WorkFileNameTakenByALinkFailsWithoutFollowingIt) {
  dir_.write("target", "precious");
  ASSERT_EQ(::symlink(dir_.file("target").c_str(), dir_.file(std::string(kBoard) + "n.tmp").c_str()), 0);

  Status st = replace(Env::host());

  EXPECT_EQ(st.code(), EEXIST);
  EXPECT_EQ(dir_.read("target"), "precious");
  EXPECT_EQ(board(), oldBoard());
  EXPECT_FALSE(dir_.exists(std::string(kBoard) + "i.tmp"));
}

TEST_F(BoardReplacementTest, FailedFlushLeavesTheBoardAsItWas) {
  FaultEnv env;
  env.failSync("n.tmp");
  Status st = replace(env);
  EXPECT_EQ(st.code(), EIO);
  EXPECT_EQ(board(), oldBoard());
  expectNoLeftovers();
}

TEST_F(BoardReplacementTest, FullDiskAtTheMarkLeavesTheBoardAsItWas) {
  CrashEnv counting;
  ASSERT_TRUE(replace(counting).isOk());
  const long writes = counting.count(IoKind::kWrite);
  // The last write is the mark's creation.
  for (long n : {writes}) {
    SetUp();
    CrashEnv env;
    env.failAt(IoKind::kWrite, n, ENOSPC, true);
    EXPECT_EQ(replace(env).code(), ENOSPC) << n;
    EXPECT_EQ(board(), oldBoard()) << n;
    expectNoLeftovers();
  }
}

// A rename that fails after the first: the commit says so and the board's recovery
// finishes it; a recovery whose rename fails too leaves the board alone and says so.
TEST_F(BoardReplacementTest, FailedRenameIsReportedAndFinishedByTheRecovery) {
  CrashEnv counting;
  ASSERT_TRUE(replace(counting).isOk());
  const long total = counting.changes();
  // total: ... mark sync, directory sync, 3 renames, directory sync, mark removal.
  SetUp();
  FaultEnv failing;
  CrashEnv env;
  env.crashAfter(total - 4);  // the second rename fails
  Status st = replace(env);
  EXPECT_FALSE(st.isOk());
  EXPECT_EQ(board(), "new index|old n.kob|old r.kob|");

  failing.failRename();
  EXPECT_FALSE(recoverBoardFiles(failing, *paths_, kBoard).isOk());
  EXPECT_EQ(board(), "new index|old n.kob|old r.kob|");
  EXPECT_TRUE(dir_.exists(std::string(kBoard) + "c.tmp"));

  ASSERT_TRUE(recoverBoardFiles(Env::host(), *paths_, kBoard).isOk());
  EXPECT_EQ(board(), newBoard());
  expectNoLeftovers();
}

TEST_F(BoardReplacementTest, BatchCommitsEveryBoardWithOneFlush) {
  for (const char* s : kSuffixes) dir_.write(std::string("002pcun") + s, "other");
  BoardReplacement a(Env::host(), *paths_, kBoard, kBoardIndex);
  BoardReplacement b(Env::host(), *paths_, "002pcun", kBoardText);
  ASSERT_TRUE(a.create().isOk());
  ASSERT_TRUE(b.create().isOk());
  ASSERT_TRUE(a.file(kBoardIndex)->writeAt(0, "A", 1).isOk());
  ASSERT_TRUE(b.file(kBoardText)->writeAt(0, "B", 1).isOk());
  EXPECT_EQ(b.file(kBoardIndex), nullptr);

  ASSERT_TRUE(commitBoardReplacements({&a, &b}).isOk());

  EXPECT_EQ(dir_.read(std::string(kBoard) + "i.kob"), "A");
  EXPECT_EQ(dir_.read("002pcunr.kob"), "B");
  EXPECT_EQ(dir_.read("002pcuni.kob"), "other");
  EXPECT_TRUE(a.status().isOk() && b.status().isOk());
}

TEST_F(BoardReplacementTest, DiscardedReplacementRemovesItsWorkFiles) {
  {
    BoardReplacement r(Env::host(), *paths_, kBoard);
    ASSERT_TRUE(r.create().isOk());
    EXPECT_TRUE(dir_.exists(std::string(kBoard) + "n.tmp"));
  }
  expectNoLeftovers();
  EXPECT_EQ(board(), oldBoard());
}

}  // namespace
}  // namespace kobs
