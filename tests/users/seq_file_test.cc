// Read marks: placeholders, marks that only rise, resets, dropped basenotes, boards whose
// names share a beginning, damaged files, and the renumbering over every user's file.
#include "users/seq_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"
#include "support/fake_terminal.h"
#include "support/fault_env.h"
#include "users_fixture.h"

namespace kobs {
namespace {

using testing::layoutRecord;

// One read-mark record from the layout: board (36) blank basenote (6 digits) blank value
// (6 digits) CR LF.
std::string mark(const std::string& board, int basenote, int value) {
  auto digits = [](int n) {
    std::string s = std::to_string(n);
    return std::string(6 - s.size(), '0') + s;
  };
  return board + std::string(36 - board.size(), ' ') + " " + digits(basenote) + " " + digits(value) + "\r\n";
}

class SeqFileTest : public testing::UsersTest {
 protected:
  SeqFileTest() { seq.setFilename(config.userDir + "abcd1234.seq"); }
  std::string marks() const { return dir.read("abcd1234.seq"); }
  std::vector<std::pair<int32_t, int32_t>> iterate() {
    std::vector<std::pair<int32_t, int32_t>> out;
    int32_t a = 0, v = 0;
    for (int more = seq.firstMark(&a, &v); more; more = seq.nextMark(&a, &v)) out.push_back({a, v});
    return out;
  }
  SeqFile seq{Env::host()};
};

TEST_F(SeqFileTest, SelectingABoardTwiceMakesOnePlaceholder) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  seq.setBoard("fj.comp");
  EXPECT_EQ(marks(), mark("fj.comp", 0, 0));
  EXPECT_EQ(seq.recordCount(), 1);
  // The placeholder is read as basenote 0; other basenotes are unread.
  EXPECT_EQ(seq.getMark(5), 0);
  EXPECT_EQ(iterate(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
}

TEST_F(SeqFileTest, FirstMarkTakesThePlaceholderAndLaterOnesSortIn) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  EXPECT_EQ(seq.setMark(5, 3), 0);
  EXPECT_EQ(marks(), mark("fj.comp", 5, 3));
  EXPECT_EQ(seq.setMark(2, 7), -1);
  EXPECT_EQ(marks(), mark("fj.comp", 2, 7) + mark("fj.comp", 5, 3));
  EXPECT_EQ(seq.getMark(2), 7);
  EXPECT_EQ(seq.getMark(5), 3);
  EXPECT_EQ(seq.getMark(4), 0);
}

TEST_F(SeqFileTest, MarkOnlyRisesExceptByReset) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  seq.setMark(5, 3);
  const std::string three = marks();
  EXPECT_EQ(seq.setMark(5, 2), 3);
  EXPECT_EQ(seq.setMark(5, 3), 3);
  EXPECT_EQ(marks(), three);
  EXPECT_EQ(seq.setMark(5, -1), 3);
  EXPECT_EQ(marks(), mark("fj.comp", 5, 0));
  EXPECT_EQ(seq.setMark(5, 0), 0);
  EXPECT_EQ(marks(), mark("fj.comp", 5, 0));
  EXPECT_EQ(seq.setMark(5, 9), 0);
  EXPECT_EQ(seq.getMark(5), 9);
}

TEST_F(SeqFileTest, DroppedBasenoteStaysDroppedUntilReset) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  seq.setMark(5, 3);
  EXPECT_EQ(seq.setMark(5, 10000), 3);
  EXPECT_EQ(seq.setMark(5, 9999), 10000);
  EXPECT_EQ(seq.getMark(5), 10000);
  EXPECT_EQ(marks(), mark("fj.comp", 5, 10000));
  EXPECT_EQ(seq.setMark(5, -1), 10000);
  EXPECT_EQ(seq.getMark(5), 0);
}

TEST_F(SeqFileTest, PlaceholderStaysWhileOnlyZeroIsMarked) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  EXPECT_EQ(seq.setMark(5, 0), 0);
  EXPECT_EQ(marks(), mark("fj.comp", 0, 0));
}

TEST_F(SeqFileTest, BoardsSharingABeginningKeepSeparateBlocks) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp.lang");
  seq.setMark(1, 1);
  seq.setMark(3, 3);
  seq.setBoard("fj.comp");
  seq.setMark(2, 2);
  seq.setMark(3, 30);
  seq.setBoard("fj");  // a board without marks between the others
  seq.setBoard("fj.comp.lang");
  EXPECT_EQ(seq.getMark(3), 3);
  EXPECT_EQ(seq.getMark(2), 0);
  EXPECT_EQ(iterate(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 3}}));
  seq.setBoard("fj.comp");
  EXPECT_EQ(seq.getMark(3), 30);
  EXPECT_EQ(iterate(), (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {3, 30}}));
  EXPECT_EQ(marks(), mark("fj", 0, 0) + mark("fj.comp", 2, 2) + mark("fj.comp", 3, 30) + mark("fj.comp.lang", 1, 1) +
                         mark("fj.comp.lang", 3, 3));
}

TEST_F(SeqFileTest, ManyMarksAreFoundByTheBinarySearchAndIterateInOrder) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("b");
  seq.setBoard("a");
  seq.setBoard("c");
  seq.setBoard("b");
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int32_t i = 1; i <= 60; ++i) expected.push_back({i * 7, i});
  for (int32_t k = 0; k < 60; ++k) {
    int32_t i = (k * 37) % 60 + 1;  // every number once, out of order
    seq.setMark(i * 7, i);
  }
  for (auto [a, v] : expected) EXPECT_EQ(seq.getMark(a), v) << a;
  EXPECT_EQ(seq.getMark(8), 0);
  EXPECT_EQ(iterate(), expected);
  EXPECT_EQ(seq.recordCount(), 62);
  // The neighbouring boards' placeholders are still in place around the block.
  std::string file = marks();
  EXPECT_EQ(file.substr(0, 52), mark("a", 0, 0));
  EXPECT_EQ(file.substr(61 * 52), mark("c", 0, 0));
}

TEST_F(SeqFileTest, MarksSurviveReopening) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  seq.setMark(5, 3);
  ASSERT_EQ(seq.open(), 1);
  EXPECT_EQ(seq.setMark(5, 4), -1);  // open leaves no board selected
  seq.setBoard("fj.comp");
  EXPECT_EQ(seq.getMark(5), 3);
}

TEST_F(SeqFileTest, UnopenableFileIsReportedAndAnswersNothing) {
  testing::FaultEnv env;
  env.failOpen("abcd1234.seq");
  testing::CapturedConsole console;
  SeqFile broken(env);
  broken.setFilename(config.userDir + "abcd1234.seq");
  EXPECT_EQ(broken.open(), 0);
  EXPECT_EQ(console.output(), "Can't open '" + config.userDir + "abcd1234.seq' file.\n");
  broken.setBoard("fj.comp");
  EXPECT_EQ(broken.getMark(5), 0);
  EXPECT_EQ(broken.setMark(5, 3), -1);
  int32_t a = 0, v = 0;
  EXPECT_EQ(broken.firstMark(&a, &v), 0);
  EXPECT_FALSE(dir.exists("abcd1234.seq"));
}

TEST_F(SeqFileTest, FullDiskLeavesTheBoardUnselectedAndTheFileWhole) {
  dir.write("abcd1234.seq", mark("fj.comp", 5, 3));
  testing::FaultEnv env;
  env.setWriteBudget(0);
  SeqFile full(env);
  full.setFilename(config.userDir + "abcd1234.seq");
  ASSERT_EQ(full.open(), 1);
  full.setBoard("fj.news");  // its placeholder cannot be written
  EXPECT_EQ(full.setMark(1, 1), -1);
  EXPECT_EQ(full.getMark(1), 0);
  full.setBoard("fj.comp");
  EXPECT_EQ(full.getMark(5), 3);
  EXPECT_EQ(full.setMark(5, 4), 3);  // the answer stands; the write is lost
  EXPECT_EQ(marks(), mark("fj.comp", 5, 3));
}

TEST_F(SeqFileTest, BoardNameTooLongForTheRecordSelectsNothing) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  seq.setBoard(std::string(37, 'x'));
  EXPECT_EQ(seq.setMark(5, 3), -1);
  EXPECT_EQ(marks(), mark("fj.comp", 0, 0));
}

TEST_F(SeqFileTest, DamagedFileReadsWithoutOverrun) {
  // A record with junk numbers, a record of control bytes, and a short tail.
  std::string junk = mark("fj.comp", 5, 3);
  junk.replace(37, 6, "12x456");
  dir.write("abcd1234.seq", junk + std::string(52, '\x01') + "fj.comp   short");
  ASSERT_EQ(seq.open(), 1);
  EXPECT_EQ(seq.recordCount(), 2);
  seq.setBoard("fj.comp");
  EXPECT_EQ(seq.getMark(12), 3);  // the number reads up to its first non-digit
  EXPECT_EQ(seq.setMark(20, 1), -1);
  seq.setBoard("zz");
  // New records land on whole-record positions, over the short tail.
  std::string file = marks();
  ASSERT_EQ(file.size() % 52, 0u);
  EXPECT_EQ(seq.recordCount(), static_cast<int32_t>(file.size() / 52));
  EXPECT_NE(file.find(mark("zz", 0, 0)), std::string::npos);
  EXPECT_EQ(seq.getMark(0), 0);
}

// renumberReadMarks reads the user file and each user's read-mark file.
class RenumberTest : public testing::UsersTest {
 protected:
  void addUser(const std::string& id) { users_ += layoutRecord(id, ' ', "h", "", config.userDir + id); }
  void writeUsers() { dir.write("userfile.kob", users_); }
  std::string users_;
};

TEST_F(RenumberTest, MovesTheMarkOfEveryUserAndLeavesOthersAlone) {
  // The first user and the last have no read-mark file: the users after the first are
  // still renumbered.
  for (const char* id : {"a0000000", "aaaaaaaa", "bbbbbbbb", "cccccccc", "dddddddd"}) addUser(id);
  writeUsers();
  dir.write("aaaaaaaa.seq", mark("fj.comp", 5, 1) + mark("fj.comp", 12, 4) + mark("fj.comp", 30, 2) +
                                mark("fj.comp.lang", 12, 9) + mark("zz", 1, 1));
  const std::string untouched = mark("fj.comp", 5, 1) + mark("fj.comp.lang", 12, 9);
  dir.write("bbbbbbbb.seq", untouched);
  dir.write("cccccccc.seq", mark("fj.comp", 12, 10000));
  auto stamp = std::filesystem::last_write_time(dir.file("bbbbbbbb.seq"));

  renumberReadMarks(Env::host(), config, "fj.comp", 12, 10012);

  EXPECT_EQ(dir.read("aaaaaaaa.seq"), mark("fj.comp", 5, 1) + mark("fj.comp", 30, 2) + mark("fj.comp", 10012, 4) +
                                          mark("fj.comp.lang", 12, 9) + mark("zz", 1, 1));
  EXPECT_EQ(dir.read("bbbbbbbb.seq"), untouched);
  EXPECT_EQ(std::filesystem::last_write_time(dir.file("bbbbbbbb.seq")), stamp);
  EXPECT_EQ(dir.read("cccccccc.seq"), mark("fj.comp", 10012, 10000));
  EXPECT_FALSE(dir.exists("a0000000.seq"));
  EXPECT_FALSE(dir.exists("dddddddd.seq"));
}

// A mark that cannot follow is the answer, the file is left as it was, and the next user is
// still renumbered; a user without the mark, or without a file, is no failure.
TEST_F(RenumberTest, AFileThatCannotBeReplacedIsReportedAndLeftAsItWas) {
  for (const char* id : {"aaaaaaaa", "bbbbbbbb", "cccccccc"}) addUser(id);
  writeUsers();
  const std::string blocked = mark("fj.comp", 12, 4);
  dir.write("aaaaaaaa.seq", blocked);
  dir.write("bbbbbbbb.seq", mark("fj.comp", 12, 7));
  testing::FaultEnv env;
  env.failOpen("aaaaaaaa.sqw", true);  // its work file cannot be made
  EXPECT_FALSE(renumberReadMarks(env, config, "fj.comp", 12, 10012).isOk());
  EXPECT_EQ(dir.read("aaaaaaaa.seq"), blocked);
  EXPECT_EQ(dir.read("bbbbbbbb.seq"), mark("fj.comp", 10012, 7));
  EXPECT_TRUE(renumberReadMarks(Env::host(), config, "fj.comp", 99, 10099).isOk());
}

TEST_F(RenumberTest, MovedMarkIsFoundUnderItsNewNumber) {
  addUser("aaaaaaaa");
  writeUsers();
  {
    SeqFile seq(Env::host());
    seq.setFilename(config.userDir + "aaaaaaaa.seq");
    ASSERT_EQ(seq.open(), 1);
    seq.setBoard("fj.comp");
    seq.setMark(3, 1);
    seq.setMark(12, 6);
    seq.setMark(10005, 2);
    seq.setMark(10020, 8);
  }
  renumberReadMarks(Env::host(), config, "fj.comp", 12, 10012);
  SeqFile seq(Env::host());
  seq.setFilename(config.userDir + "aaaaaaaa.seq");
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  EXPECT_EQ(seq.getMark(12), 0);
  EXPECT_EQ(seq.getMark(10012), 6);
  EXPECT_EQ(seq.getMark(10005), 2);
  EXPECT_EQ(seq.getMark(10020), 8);
  EXPECT_EQ(seq.recordCount(), 4);
}

TEST_F(RenumberTest, NumbersThatDoNotFitAndMissingFilesChangeNothing) {
  renumberReadMarks(Env::host(), config, "fj.comp", 12, 10012);  // no user file
  EXPECT_FALSE(dir.exists("userfile.kob"));
  addUser("aaaaaaaa");
  writeUsers();
  const std::string before = mark("fj.comp", 12, 4);
  dir.write("aaaaaaaa.seq", before);
  renumberReadMarks(Env::host(), config, "fj.comp", 12, 1000000);
  EXPECT_EQ(dir.read("aaaaaaaa.seq"), before);
}

}  // namespace
}  // namespace kobs

namespace kobs {
namespace {

// The marks kept in memory for the selected board are what the file holds, through marks
// set in place, marks sorted in, resets and a change of board.
TEST_F(SeqFileTest, BoardMarksInMemoryFollowTheFile) {
  ASSERT_EQ(seq.open(), 1);
  seq.setBoard("fj.comp");
  seq.setMark(5, 3);
  seq.setMark(2, 7);
  seq.setMark(9, 1);
  seq.setMark(5, 4);
  seq.setMark(2, -1);
  seq.setBoard("fj.comp.x");
  seq.setMark(1, 1);
  seq.setBoard("fj.comp");
  auto inMemory = [this] {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const ReadMark& m : seq.boardMarks()) out.push_back({m.basenote, m.value});
    return out;
  };
  EXPECT_EQ(inMemory(), (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {5, 4}, {9, 1}}));
  EXPECT_EQ(marks(), mark("fj.comp", 2, 0) + mark("fj.comp", 5, 4) + mark("fj.comp", 9, 1) + mark("fj.comp.x", 1, 1));
  seq.close();
  EXPECT_TRUE(seq.boardMarks().empty());
  EXPECT_EQ(seq.getMark(5), 0);
}

}  // namespace
}  // namespace kobs
