// The selective-read list: which ranges each board gets from the users' read marks, how two
// users combine, the boards' order, the placeholders left behind, and the empty cases.
#include "maintenance/selective_read.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal.h"
#include "store/note_store.h"
#include "support/fake_terminal.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"
#include "users/user_file.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::TempDir;

// A user-file line: id (8), mark, handle (18), blank, stored password (18), blank, stem (33).
std::string userLine(const std::string& id) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-8s%c%-18s %-18s %-33s\r\n", id.c_str(), ' ', "handle", "",
                ("usr\\" + id).c_str());
  return buf;
}

// A read-mark line: board (36), blank, basenote (6 digits), blank, read-up-to (6 digits).
std::string markLine(const std::string& board, long basenote, long value) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%-36s %06ld %06ld\r\n", board.c_str(), basenote, value);
  return buf;
}

std::string catalogLine(const std::string& name, const std::string& file) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-35s %-35s %-7s%c\r\n", name.c_str(), "title", file.c_str(), ' ');
  return buf;
}

struct Range {
  int first, last;
};

std::string block(const std::string& board, const std::vector<Range>& ranges) {
  std::string b = board + "\r\n";
  for (const Range& r : ranges) b += "-s " + std::to_string(r.first) + " -e " + std::to_string(r.last) + "\r\n";
  return b + "\r\n";
}

const int kDropped = 10000;

// Runs in a fresh directory with the default relative working directories, so that the
// users' file stems ("usr\\" + ID) fit their field.
class SelectiveReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(::getcwd(saved_, sizeof saved_), nullptr);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    for (const char* d : {"log", "usr", "mcr"}) dir_.makeDir(d);
  }
  void TearDown() override { ASSERT_EQ(::chdir(saved_), 0); }

  void users(const std::vector<std::string>& ids) {
    std::string file;
    for (const std::string& id : ids) file += userLine(id);  // ids given in sorted order
    dir_.write("usr/userfile.kob", file);
  }
  void marks(const std::string& id, const std::string& lines) { dir_.write("usr/" + id + ".seq", lines); }
  void boards(const std::vector<std::string>& names) {
    std::string file;
    int n = 1;
    for (const std::string& name : names) file += catalogLine(name, "00" + std::to_string(n++) + "bo");
    dir_.write("log/notefile.kob", file);
  }

  std::string run() {
    CapturedConsole console;
    Env& env = Env::host();
    NoteStore store(env, config_);
    store.openCatalog();
    UserFile userFile(env, config_);
    userFile.open();
    writeSelectiveReadList(env, config_, userFile, store);
    EXPECT_FALSE(userFile.isOpen());
    return dir_.read("mcr/selread.lst");
  }

  TempDir dir_;
  Config config_;
  char saved_[4096];
};

TEST_F(SelectiveReadTest, OneUsersDroppedBasenotesAreLeftOut) {
  struct Case {
    std::vector<std::pair<long, long>> marks;  // basenote, read-up-to
    std::vector<Range> ranges;
  } cases[] = {
      {{{3, kDropped}, {5, 2}, {7, kDropped}}, {{1, 2}, {4, 6}, {8, 999}}},
      {{{1, kDropped}}, {{2, 999}}},
      {{{2, kDropped}, {3, kDropped}}, {{1, 1}, {4, 999}}},
      {{{999, kDropped}}, {{1, 998}}},
      {{{4, 9999}, {10001, kDropped}, {10002, kDropped}}, {{1, 999}}},  // moved basenotes never count
  };
  boards({"pc.general"});
  users({"abc00001"});
  for (const Case& c : cases) {
    std::string lines;
    for (auto [basenote, value] : c.marks) lines += markLine("pc.general", basenote, value);
    marks("abc00001", lines);
    EXPECT_EQ(run(), block("pc.general", c.ranges)) << lines;
  }
}

TEST_F(SelectiveReadTest, SecondUserOnlyTakesBackTheFirstUsersDrops) {
  struct Case {
    const char* what;
    long first, second;  // marks for basenote 5; -1: no mark
    std::vector<Range> ranges;
  } cases[] = {
      {"both dropped it", kDropped, kDropped, {{1, 4}, {6, 999}}},
      {"the second still reads it", kDropped, 3, {{1, 999}}},
      {"the second never read it", kDropped, -1, {{1, 4}, {6, 999}}},
      {"only the second dropped it", 3, kDropped, {{1, 999}}},
  };
  boards({"pc.general"});
  users({"abc00001", "abc00002"});
  for (const Case& c : cases) {
    marks("abc00001", c.first < 0 ? "" : markLine("pc.general", 5, c.first));
    marks("abc00002", c.second < 0 ? markLine("pc.general", 9, 0) : markLine("pc.general", 5, c.second));
    EXPECT_EQ(run(), block("pc.general", c.ranges)) << c.what;
  }
}

TEST_F(SelectiveReadTest, EveryRegisteredUserCountsBeyondTheTenth) {
  std::vector<std::string> ids;
  for (int i = 1; i <= 12; ++i) ids.push_back("user" + std::string(i < 10 ? "000" : "00") + std::to_string(i));
  users(ids);
  boards({"pc.general"});
  for (const std::string& id : ids) marks(id, markLine("pc.general", 5, kDropped));
  // The twelfth user still reads basenote 5.
  marks(ids.back(), markLine("pc.general", 5, 1));

  EXPECT_EQ(run(), block("pc.general", {{1, 999}}));
}

TEST_F(SelectiveReadTest, BoardsInCatalogueOrderAndPlaceholdersLeftInMarkFiles) {
  boards({"pc.zeta", "pc.alpha"});
  users({"abc00001", "abc00002"});
  marks("abc00001", markLine("pc.zeta", 2, kDropped));
  // The second user has no read-mark file yet: it is created with the placeholders.

  EXPECT_EQ(run(), block("pc.zeta", {{1, 1}, {3, 999}}) + block("pc.alpha", {{1, 999}}));

  EXPECT_EQ(dir_.read("usr/abc00001.seq"), markLine("pc.alpha", 0, 0) + markLine("pc.zeta", 2, kDropped));
  EXPECT_EQ(dir_.read("usr/abc00002.seq"), markLine("pc.alpha", 0, 0) + markLine("pc.zeta", 0, 0));
  // A second run adds nothing.
  run();
  EXPECT_EQ(dir_.read("usr/abc00002.seq"), markLine("pc.alpha", 0, 0) + markLine("pc.zeta", 0, 0));
}

TEST_F(SelectiveReadTest, WithoutUsersEveryBoardGetsTheWholeRange) {
  boards({"pc.general", "pc.other"});
  EXPECT_EQ(run(), block("pc.general", {{1, 999}}) + block("pc.other", {{1, 999}}));
}

TEST_F(SelectiveReadTest, EmptyCatalogueReplacesTheListWithAnEmptyOne) {
  dir_.write("mcr/selread.lst", "old list\r\n");
  users({"abc00001"});
  EXPECT_EQ(run(), "");
  EXPECT_TRUE(dir_.exists("mcr/selread.lst"));
}

}  // namespace
}  // namespace kobs

namespace kobs {
namespace {

// The list is written whole beside itself and renamed over it: a link placed under its
// name is replaced, its target untouched, and a list that cannot be written leaves the
// last one and says so.
TEST_F(SelectiveReadTest, LinkInPlaceOfTheListIsReplacedNeverFollowed) {
  users({"abcd1234"});
  boards({"pc.general"});
  dir_.write("precious", "keep");
  ASSERT_EQ(::symlink(dir_.file("precious").c_str(), dir_.file("mcr/selread.lst").c_str()), 0);
  EXPECT_EQ(run(), block("pc.general", {{1, 999}}));
  EXPECT_EQ(dir_.read("precious"), "keep");
}

TEST_F(SelectiveReadTest, ListThatCannotBeWrittenKeepsTheLastAndSaysSo) {
  users({"abcd1234"});
  boards({"pc.general"});
  dir_.write("mcr/selread.lst", "the last list\r\n");
  testing::FaultEnv env;
  env.failOpen("selread.tmp", true);
  CapturedConsole console;
  NoteStore store(env, config_);
  store.openCatalog();
  UserFile userFile(env, config_);
  userFile.open();
  EXPECT_FALSE(writeSelectiveReadList(env, config_, userFile, store));
  EXPECT_NE(console.errors().find("selread.tmp"), std::string::npos) << console.errors();
  EXPECT_EQ(dir_.read("mcr/selread.lst"), "the last list\r\n");
}

}  // namespace
}  // namespace kobs
