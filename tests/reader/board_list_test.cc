// The board list: rows numbered by catalogue position, other users' mailboxes hidden, the
// general mailbox only with #gmr, and '+' with #new for boards holding an unread article.
#include "reader/board_list.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/board_fixture.h"
#include "support/fake_terminal.h"
#include "support/reader_fixture.h"
#include "support/temp_dir.h"

namespace kobs::testing {
namespace {

// Builds one expected line of the list. The number and mark take 10 columns, and blanks fill the
// line to 79 before the line end: row(1, ' ', "sig.a") is 25 characters long and gets 54 blanks.
// Name and title must fit in 79 columns, as the blank count is unsigned.
std::string row(int number, char mark, const std::string& name, const std::string& title = "title") {
  char head[16];
  std::snprintf(head, sizeof head, "%9d%c", number, mark);
  std::string r = head + name + " [ " + title + " ]";
  r.append(79 - r.size(), ' ');
  return r + "\r\n";
}

class BoardListTest : public ::testing::Test {
 protected:
  BoardListTest() {
    dir.makeDir("log");
    dir.makeDir("tmp");
    config.logDir = dir.prefix() + "log\\";
    config.tempDir = dir.prefix() + "tmp\\";
    // Positions count from 1 in this order, so hiding mailbox.other (3) and mailbox.general (4)
    // leaves a gap before sig.b (5).
    dir.write("log/notefile.kob", catalogLine("sig.a", "a") + catalogLine("mailbox.abcd1234", "m1", '*') +
                                      catalogLine("mailbox.other", "m2", '*') +
                                      catalogLine("mailbox.general", "m3", '*') + catalogLine("sig.b", "b"));
    // Basenote 1 has two responses, both covered by the mark below; basenote 3 has no response and
    // no mark.
    dir.write("log/ai.kob", indexLine(false, 1, "95/03/01", "xyz00001", 2) + indexLine(false, 3, "95/03/02", "xyz00001", 0));
    dir.write("log/bi.kob", indexLine(false, 5, "95/03/01", "xyz00001", 1));
    dir.write("marks.seq", readMarkLine("sig.a", 1, 2));
  }

  // Builds the list as the reader does: the first board open, then the list.
  std::string build(const std::string& user = "abcd1234") {
    // Store and marks are made anew on each call, so a test may change config or rewrite files
    // between two builds.
    NoteStore store(Env::host(), config);
    EXPECT_EQ(store.openCatalog(), CatalogOpen::kOpened);
    store.readCatalogRecord(0);
    // selectBoard() takes no argument: the board to open is handed over in pendingCatalog, which
    // must be set first.
    store.pendingCatalog = store.currentCatalog;
    EXPECT_TRUE(store.selectBoard());
    SeqFile marks(Env::host());
    marks.setFilename(dir.prefix() + "marks.seq");
    marks.open();
    ViewFile view;
    view.name = "kobs0000.tmp";
    EXPECT_EQ(writeBoardList(store, view, user, marks), 1);
    // Kept in the fixture because the view ends with this call.
    lineCount = view.lineCount;
    return dir.read("tmp/kobs0000.tmp");
  }

  TempDir dir;
  Config config;
  int32_t lineCount = 0;
  CapturedConsole quiet;
};

TEST_F(BoardListTest, OwnMailboxShownOthersHiddenNumbersFollowTheCatalogue) {
  EXPECT_EQ(build(), "[ NOTES ]\r\n Notes-No Notes-name\r\n" + row(1, ' ', "sig.a") + row(2, ' ', "mailbox.abcd1234") +
                         row(5, ' ', "sig.b"));
  // Two heading lines and three rows; hidden boards add nothing.
  EXPECT_EQ(lineCount, 5);
  config.showGeneralMailbox = true;
  EXPECT_EQ(build(), "[ NOTES ]\r\n Notes-No Notes-name\r\n" + row(1, ' ', "sig.a") + row(2, ' ', "mailbox.abcd1234") +
                         row(4, ' ', "mailbox.general") + row(5, ' ', "sig.b"));
}

TEST_F(BoardListTest, NewMarksBoardsWithMoreResponsesThanTheUsersMark) {
  config.markNewBoards = true;
  // sig.b has a response and no mark, so it gets '+'; the unmarked basenote 3 of sig.a, without
  // responses, does not.
  EXPECT_EQ(build(), "[ NOTES ]\r\n Notes-No Notes-name\r\n" + row(1, ' ', "sig.a") + row(2, ' ', "mailbox.abcd1234") +
                         row(5, '+', "sig.b"));
  // A mark below the response count, and a dropped basenote that never counts as unread.
  dir.write("marks.seq", readMarkLine("sig.a", 1, 1) + readMarkLine("sig.b", 5, 10000));
  EXPECT_EQ(build(), "[ NOTES ]\r\n Notes-No Notes-name\r\n" + row(1, '+', "sig.a") + row(2, ' ', "mailbox.abcd1234") +
                         row(5, ' ', "sig.b"));
}

// Both boards hold a basenote 1 with two responses, so only a comparison of the whole name keeps
// sig.a's mark from covering sig.ab.
TEST_F(BoardListTest, BoardsWhoseNamesShareABeginningKeepTheirOwnMarks) {
  config.markNewBoards = true;
  dir.write("log/notefile.kob", catalogLine("sig.a", "a") + catalogLine("sig.ab", "b"));
  dir.write("log/bi.kob", indexLine(false, 1, "95/03/01", "xyz00001", 2));
  // sig.a's basenote 1 is read; sig.ab's is not.
  EXPECT_EQ(build(), "[ NOTES ]\r\n Notes-No Notes-name\r\n" + row(1, ' ', "sig.a") + row(2, '+', "sig.ab"));
}

TEST_F(BoardListTest, AScreenFileUnderALinkIsNeverWrittenThrough) {
  dir.write("victim", "mine");
  // The link has the name build() gives its view; opening it plainly for writing would follow it
  // and replace the victim's text.
  ASSERT_EQ(::symlink(dir.file("victim").c_str(), dir.file("tmp/kobs0000.tmp").c_str()), 0);
  build();
  EXPECT_EQ(dir.read("victim"), "mine");
}

}  // namespace
}  // namespace kobs::testing
