// The reader's run in-process on a scripted console: the login's outcomes, the store
// without boards, the 20-line mode of the small screen around the whole run, and the
// screen file left behind by nobody.
#include "reader/run_reader.h"

#include <gtest/gtest.h>

#include "support/board_fixture.h"
#include "support/fake_terminal.h"
#include "support/reader_fixture.h"
#include "support/temp_dir.h"

namespace kobs::testing {
namespace {

// Runs the whole reader against scratch files and scripted keys, then checks how it ended and what
// it printed. The constructor lays down one user, one board and one note; each call to run builds
// a fresh store, user file and console over them and leaves the captured text in output. A test
// can therefore change config or a file between calls, and the next run sees it.
class RunReaderTest : public ::testing::Test {
 protected:
  RunReaderTest() {
    useScratchWorkingDirs(dir, config);
    config.askPassword = false;
    dir.write("usr/userfile.kob", userFileLine("abcd1234", ' ', "Taro", config.userDir + "abcd1234"));
    dir.write("log/notefile.kob", catalogLine("sig.test", "sigtst"));
    dir.write("log/sigtsti.kob", indexLine(false, 1, "95/03/07", "xyz00001", 0, "Memory"));
    dir.write("log/sigtstn.kob", noteLine(false, 1, 0, "95/03/07", "xyz00001", 7, 0));
    dir.write("log/sigtstr.kob", "Hello\r\n");
  }

  ReaderEnd run(const std::string& keys, std::string id = "abcd1234") {
    CapturedConsole captured(keys);
    NoteStore store(Env::host(), config);
    store.openCatalog();
    UserFile users(Env::host(), config);
    users.open();
    Console console(config, Env::host());
    ReaderEnd end = runReader(Env::host(), config, console, store, users, id);
    output = captured.output();
    return end;
  }

  TempDir dir;
  Config config;
  std::string output;
};

TEST_F(RunReaderTest, LoginOutcomesAndAStoreWithoutBoards) {
  // The user file holds only abcd1234. An unknown id ends as done, unlike the wrong password
  // below, which ends as refused.
  EXPECT_EQ(run("", "nobody"), ReaderEnd::kDone);
  EXPECT_NE(output.find("Who are you?\n"), std::string::npos) << output;

  config.askPassword = true;
  EXPECT_EQ(run("wrong\r"), ReaderEnd::kRefused);
  EXPECT_NE(output.find("Sorry.\n"), std::string::npos) << output;
  config.askPassword = false;

  // The board's own files stay in place; an empty catalogue is enough to leave the store without
  // boards.
  dir.write("log/notefile.kob", "");
  EXPECT_EQ(run(""), ReaderEnd::kRefused);
  EXPECT_NE(output.find("No piled up notes.\n"), std::string::npos) << output;
  EXPECT_FALSE(dir.exists("tmp/kobs0000.tmp"));
}

TEST_F(RunReaderTest, TheSmallScreenRunsInTwentyLinesAndEndsInTwentyFive) {
  config.terminal = TerminalKind::kPc98;
  config.pageHeight = 18;
  EXPECT_EQ(run("\r\x04"), ReaderEnd::kDone);
  size_t twenty = output.find("\x1b[>3h");
  // rfind takes the last reset, which must come after the last Hello; a missing Hello yields npos
  // and fails that check.
  size_t twentyFive = output.rfind("\x1b[>3l");
  ASSERT_NE(twenty, std::string::npos) << output;
  ASSERT_NE(twentyFive, std::string::npos) << output;
  EXPECT_LT(twenty, output.find("[ NOTES ]"));
  EXPECT_GT(twentyFive, output.rfind("Hello"));
  EXPECT_FALSE(dir.exists("tmp/kobs0000.tmp"));
  // Without the small screen the line mode is never touched.
  config.pageHeight = 23;
  // The terminal is still kPc98, so the page height alone makes the difference here.
  run("\r\x04");
  EXPECT_EQ(output.find("\x1b[>3"), std::string::npos);
}

}  // namespace
}  // namespace kobs::testing
