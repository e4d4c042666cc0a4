// Deleting a response or a basenote: the files stay sorted, the counts right and the text
// file untouched; a failed write or flush leaves the board as it was; a kill at each
// rename of a deletion leaves it as before or as after once the board is selected again.
#include "browse/article_deletion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "browse/navigation.h"
#include "console/message_sink.h"
#include "support/pass_through_env.h"
#include "browse_fixture.h"
#include "support/fault_env.h"

namespace kobs {
namespace {

using testing::BoardFiles;
using testing::BrowseTest;
using testing::FaultEnv;

constexpr size_t kNote = 82;
constexpr size_t kIndex = 107;

// Basenote 1 with responses 1 to 4, basenote 2 with response 1, basenote 3.
BoardFiles board() {
  BoardFiles b;
  b.thread(1, 4).thread(2, 1).thread(3, 0);
  return b;
}

// The board's files after records were left out: note records by position, index lines by
// position, and index lines replaced (a basenote's new count).
struct Expected {
  std::string index, notes, text;
};

Expected without(const BoardFiles& b, std::vector<size_t> notes, std::vector<size_t> index,
                 const std::vector<std::pair<size_t, std::string>>& newIndexLines = {}) {
  Expected e{b.index, b.notes, b.text};
  for (const auto& [k, line] : newIndexLines) e.index.replace(k * kIndex, kIndex, line);
  std::sort(notes.rbegin(), notes.rend());
  for (size_t k : notes) e.notes.erase(k * kNote, kNote);
  std::sort(index.rbegin(), index.rend());
  for (size_t k : index) e.index.erase(k * kIndex, kIndex);
  return e;
}

class ArticleDeletionTest : public BrowseTest {
 protected:
  Env& env() override { return env_ ? *env_ : Env::host(); }

  Expected files() { return {dir_.read("001fjtei.kob"), dir_.read("001fjten.kob"), dir_.read("001fjter.kob")}; }
  void expectFiles(const Expected& e, const std::string& what) {
    Expected now = files();
    EXPECT_EQ(now.index, e.index) << what;
    EXPECT_EQ(now.notes, e.notes) << what;
    EXPECT_EQ(now.text, e.text) << what;
  }
  // No work file or mark of a replacement is left in the log directory (the screen file
  // is there too in these tests).
  void expectNoWorkFiles(const std::string& what) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = entry.path().filename().string();
      if (name == view().name) continue;
      EXPECT_NE(entry.path().extension(), ".tmp") << what << ": " << name;
    }
  }
  void goTo(int basenote, int response) {
    ASSERT_EQ(jumpToBasenote(store(), view(), basenote), 1);
    if (response) {
      ASSERT_EQ(jumpToResponse(store(), view(), response), 1);
    }
    ASSERT_EQ(view().status, "");
  }

  Env* env_ = nullptr;
};

TEST_F(ArticleDeletionTest, DeletingResponsesLowersTheCountOnlyForTheLast) {
  BoardFiles b = board();
  open(b);
  goTo(1, 3);
  EXPECT_EQ(deleteResponse(store()), 1);
  expectFiles(without(b, {3}, {}), "response 3 of 4");
  EXPECT_TRUE(store().boardFilesOpen());
  EXPECT_EQ(store().noteRecordCount(), 7);
  EXPECT_EQ(showAgain(store(), view()), 1);
  EXPECT_EQ(at(), "1/4");
  // Responses 1 and 2 are left.
  EXPECT_EQ(deleteResponse(store()), 1);
  BoardFiles lowered;
  lowered.basenote({1, 2});
  expectFiles(without(b, {3, 4}, {}, {{0, lowered.index}}), "then response 4");
  EXPECT_EQ(store().basenotes()[0].responseCount, 2);
  EXPECT_EQ(showAgain(store(), view()), 1);
  EXPECT_EQ(at(), "2/0");
  expectNoWorkFiles("after the deletions");
}

TEST_F(ArticleDeletionTest, DeletingABasenoteTakesAllItsRecords) {
  BoardFiles b = board();
  open(b);
  goTo(2, 1);
  ASSERT_EQ(basenoteOfArticle(store(), view()), 1);
  EXPECT_EQ(deleteBasenote(store()), 1);
  expectFiles(without(b, {5, 6}, {1}), "basenote 2");
  EXPECT_EQ(store().indexRecordCount(), 2);
  EXPECT_EQ(showAgain(store(), view()), 1);
  EXPECT_EQ(at(), "3/0");
  EXPECT_EQ(jumpToBasenote(store(), view(), 2), 1);
  EXPECT_EQ(view().status, "#2 not found");
  // The last basenote: nothing follows, so the one before is shown.
  goTo(3, 0);
  EXPECT_EQ(deleteBasenote(store()), 1);
  EXPECT_EQ(showAgain(store(), view()), 1);
  EXPECT_EQ(at(), "1/4");
  expectNoWorkFiles("after the deletions");
}

TEST_F(ArticleDeletionTest, AFailingWriteOrFlushLeavesTheBoardAsItWas) {
  BoardFiles b = board();
  for (bool fullDisk : {true, false}) {
    SCOPED_TRACE(fullDisk ? "full disk" : "flush fails");
    FaultEnv faults;
    env_ = &faults;
    open(b);
    goTo(1, 2);
    if (fullDisk) {
      faults.setWriteBudget(100);  // the new note file does not fit
    } else {
      faults.failSync();
    }
    KeptMessages messages;
    store().setMessageSink(messages);
    EXPECT_EQ(deleteResponse(store()), 0);
    EXPECT_EQ(deleteBasenote(store()), 0);
    EXPECT_NE(messages.last().find("nothing deleted"), std::string::npos) << messages.last();
    expectFiles({b.index, b.notes, b.text}, "after the failure");
    expectNoWorkFiles("after the failure");
    faults.setWriteBudget(-1);
    EXPECT_TRUE(store().boardFilesOpen());
    EXPECT_EQ(showAgain(store(), view()), 1);
    EXPECT_EQ(at(), "1/2");
    marks_.reset();
    store_.reset();
    env_ = nullptr;
  }
}

TEST_F(ArticleDeletionTest, AFailingRenameLeavesTheDeletionToTheNextSelection) {
  BoardFiles b = board();
  FaultEnv faults;
  env_ = &faults;
  open(b);
  goTo(1, 3);
  faults.failRename();
  KeptMessages messages;
  store().setMessageSink(messages);
  EXPECT_EQ(deleteResponse(store()), 0);
  EXPECT_NE(messages.last().find("finished when the board is selected next"), std::string::npos) << messages.last();
  expectFiles({b.index, b.notes, b.text}, "while renames fail");
  // The board stays closed rather than shown half replaced.
  EXPECT_FALSE(store().boardFilesOpen());
  EXPECT_EQ(showAgain(store(), view()), 0);
  marks_.reset();
  store_.reset();
  env_ = nullptr;
  reopen(b.name);
  expectFiles(without(b, {3}, {}), "once the board is selected again");
  expectNoWorkFiles("once the board is selected again");
}

// An Env that, once armed, lets `renames` renames through and then stops the program at the
// next rename or removal: that one and every later rename, removal or creation fails, as
// after a kill.
class KilledAfterRenames final : public testing::PassThroughEnv {
 public:
  explicit KilledAfterRenames(int renames) : left_(renames) {}
  void arm() { armed_ = true; }
  Status renameFile(const std::string& from, const std::string& to) override {
    if (killedNow()) return killed();
    if (armed_) --left_;
    return PassThroughEnv::renameFile(from, to);
  }
  Status removeFile(const std::string& path) override {
    return killedNow() ? killed() : PassThroughEnv::removeFile(path);
  }
  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (killed_ && mode != OpenMode::kRead) return killed();
    return PassThroughEnv::openFile(path, mode, file);
  }
  bool killedYet() const { return killed_; }

 private:
  bool killedNow() {
    if (armed_ && left_ <= 0) killed_ = true;
    return killed_;
  }
  static Status killed() { return Status::error(EIO, "killed"); }
  int left_;
  bool armed_ = false;
  bool killed_ = false;
};

TEST_F(ArticleDeletionTest, AKillAtEachRenameLeavesTheBoardBeforeOrAfter) {
  BoardFiles b = board();
  for (bool basenote : {false, true}) {
    const Expected after = basenote ? without(b, {0, 1, 2, 3, 4}, {0}) : without(b, {3}, {});
    // Killed at the first rename, at the second, and at the removal of the commit mark.
    for (int renames = 0; renames <= 2; ++renames) {
      std::string what = std::string(basenote ? "basenote" : "response") + ", killed after " +
                         std::to_string(renames) + " renames";
      KilledAfterRenames kill(renames);
      env_ = &kill;
      open(b);
      goTo(1, basenote ? 0 : 3);
      KeptMessages messages;
      store().setMessageSink(messages);
      kill.arm();
      // Killed at the removal of the mark, the deletion itself is done.
      EXPECT_EQ(basenote ? deleteBasenote(store()) : deleteResponse(store()), renames == 2 ? 1 : 0) << what;
      EXPECT_TRUE(kill.killedYet()) << what;
      Expected now = files();
      bool asBefore = now.index == b.index && now.notes == b.notes;
      bool asAfter = now.index == after.index && now.notes == after.notes;
      EXPECT_TRUE(asBefore || asAfter || renames == 1) << what;  // one of two renamed: mark there
      marks_.reset();
      store_.reset();
      env_ = nullptr;
      // The commit mark was written before the first rename: the next selection of a board
      // finishes the deletion.
      reopen(b.name);
      expectFiles(after, what);
      expectNoWorkFiles(what);
      EXPECT_TRUE(store().boardFilesOpen()) << what;
      marks_.reset();
      store_.reset();
    }
  }
}

}  // namespace
}  // namespace kobs
