// Saving an article in the export form, quoting it into a message file, and the signature.
#include "browse/article_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/article_fixture.h"
#include "support/fault_env.h"
#include "support/pass_through_env.h"

namespace kobs {
namespace {

using testing::ArticleStore;
using testing::StoredArticle;

// The export form of an article of the fixture's ordinary board: header, text, CR LF.
std::string exported(const std::string& status, const std::string& title, const std::string& text,
                     const std::string& when, long base = 1) {
  // `text` has to end in CR LF: the byte count leaves those two bytes out, so "body\r\n" with its
  // 6 bytes gives "Bytes: 4", and a text shorter than 2 bytes would wrap the unsigned subtraction.
  // `when` brings its own two trailing blanks, which keep it apart from "Author:".
  return "Note " + std::to_string(base) + " Board Title (board.name)\r\n" + status + "\r\nTitle:" + title +
         "\r\nBytes: " + std::to_string(text.size() - 2) + " Date : " + when + "Author: pcs01234 (handle)\r\n" +
         text + "\r\n";
}

class ExportTest : public ::testing::Test {
 protected:
  std::string saved() { return board_.dir.read("saved.txt"); }
  std::string savePath() { return board_.dir.prefix() + "saved.txt"; }

  // Articles have to be added before the first at(): that call writes the board's files and opens
  // the store, while later calls only move to another article. The Env argument likewise counts on
  // that first call alone.
  ArticleStore board_;
};

// Hour 0 is shown as 12am and hour 12 as 12pm, while 13 becomes 1 and 09 loses its zero. The month
// drops its leading zero, the day keeps it and the year gets a blank instead, so 05/01/02 becomes
// "1/02/ 5".
TEST_F(ExportTest, TwelveHourTimeAndMonthDayYearDate) {
  struct Case {
    std::string time, date, shown;
  };
  const std::vector<Case> cases = {
      {"00:05", "95/03/07", "12:05am  3/07/95  "}, {"12:30", "95/03/07", "12:30pm  3/07/95  "},
      {"13:30", "95/12/25", "1:30pm  12/25/95  "}, {"00:00", "05/01/02", "12:00am  1/02/ 5  "},
      {"12:00", "95/03/07", "12:00pm  3/07/95  "}, {"23:59", "95/03/07", "11:59pm  3/07/95  "},
      {"09:07", "95/03/07", "9:07am  3/07/95  "},
  };
  for (const Case& c : cases) {
    // A new board per case, since a store that is already open does not take in an article added
    // later.
    ArticleStore board;
    board.add({.base = 1, .text = "body\r\n", .time = c.time, .date = c.date});
    ASSERT_EQ(saveArticle(board.at(1, 0), board.dir.prefix() + "s.txt", 's', false, false), 1);
    std::string text = board.dir.read("s.txt");
    std::string line4 = "Bytes: 4 Date : " + c.shown + "Author: pcs01234 (handle)\r\n";
    // The CR LF in front ties the match to the start of a line.
    EXPECT_NE(text.find("\r\n" + line4), std::string::npos) << c.time << " " << c.date << "\n" << text;
  }
}

TEST_F(ExportTest, SavesTheCurrentArticleAndAppendsOnRequest) {
  board_.add({.base = 1, .text = "base\r\n", .time = "13:30", .count = 1, .title = "T"});
  board_.add({.base = 1, .response = 1, .text = "resp\r\n", .time = "00:05"});
  ASSERT_EQ(saveArticle(board_.at(1, 1), savePath(), 's', false, false), 1);
  // The title is read from the basenote's index record, so the response is saved with "T" and not
  // with the default title of its own StoredArticle, which add() does not store.
  std::string one = exported("[ RESPONSE:   1 of   1 ]", "T", "resp\r\n", "12:05am  3/07/95  ");
  EXPECT_EQ(saved(), one);
  ASSERT_EQ(saveArticle(*board_.store, savePath(), 's', false, true), 1);
  EXPECT_EQ(saved(), one + one);
  // Without the append flag the file is replaced.
  ASSERT_EQ(saveArticle(*board_.store, savePath(), 's', false, false), 1);
  EXPECT_EQ(saved(), one);
}

// 'S' begins at the basenote although response 1 is current, and stops before basenote 2.
TEST_F(ExportTest, UpperCaseKeySavesTheWholeBasenoteAndKeepsTheCurrentArticle) {
  board_.add({.base = 1, .text = "base\r\n", .time = "13:30", .count = 2, .title = "T"});
  board_.add({.base = 1, .response = 1, .text = "one\r\n", .time = "13:30"});
  board_.add({.base = 1, .response = 2, .text = "two\r\n", .time = "13:30"});
  board_.add({.base = 2, .text = "other\r\n", .time = "13:30", .title = "U"});
  NoteStore& store = board_.at(1, 1);
  int32_t cursor = store.noteCursor;
  ASSERT_EQ(saveArticle(store, savePath(), 'S', false, false), 1);
  const std::string when = "1:30pm  3/07/95  ";
  EXPECT_EQ(saved(), exported("[ BASENOTE with   2Res ]", "T", "base\r\n", when) +
                         exported("[ RESPONSE:   1 of   2 ]", "T", "one\r\n", when) +
                         exported("[ RESPONSE:   2 of   2 ]", "T", "two\r\n", when));
  // The note cursor and the current record are separate fields of the store, so a walk over the
  // thread has to put back both.
  EXPECT_EQ(store.noteCursor, cursor);
  EXPECT_EQ(store.currentNote.response, 1);
  EXPECT_EQ(store.currentNote.basenote, 1);
}

// Quoting replaces the header block by a mark before each text line and a citation.
// attributionFirst only swaps these two; the empty line at the end stays where it is.
TEST_F(ExportTest, SavedWithQuotesFollowsTop) {
  board_.add({.base = 12, .text = "x\r\n", .count = 3, .title = "T"});
  board_.add({.base = 12, .response = 3, .text = "first\r\nsecond\r\n"});
  const std::string citation = "/* from the res.3 on #12 written by pcs01234 (handle) */\r\n";
  ASSERT_EQ(saveArticle(board_.at(12, 3), savePath(), 's', true, false), 1);
  EXPECT_EQ(saved(), ">first\r\n>second\r\n" + citation + "\r\n");
  // The setting is changed with the store already open, and the next save has to follow it.
  board_.config.attributionFirst = true;
  ASSERT_EQ(saveArticle(*board_.store, savePath(), 's', true, false), 1);
  EXPECT_EQ(saved(), citation + ">first\r\n>second\r\n\r\n");
}

TEST_F(ExportTest, SaveThatCannotWriteLeavesTheFileAsItWas) {
  board_.add({.base = 1, .text = "body\r\n"});
  board_.dir.write("saved.txt", "before\r\n");
  testing::FaultEnv env;
  // Ten bytes are fewer than the export needs, so the save has to fail and the old content must
  // survive.
  env.setWriteBudget(10);
  NoteStore& store = board_.at(1, 0, env);
  EXPECT_EQ(saveArticle(store, savePath(), 's', false, false), 0);
  EXPECT_EQ(saved(), "before\r\n");
  EXPECT_FALSE(board_.dir.exists("saved.txt~new"));
  // The budget is set afresh so that the append case does not depend on what the first save used
  // up.
  env.setWriteBudget(10);
  EXPECT_EQ(saveArticle(store, savePath(), 's', false, true), 0);
  EXPECT_EQ(saved(), "before\r\n");
  EXPECT_EQ(saveArticle(store, board_.dir.prefix() + "missing\\saved.txt", 's', false, false), 0);
}

// ---- Message files ------------------------------------------------------------------------

TEST_F(ExportTest, MessageFileQuotesWithTheTemplatesOfItsKind) {
  board_.add({.base = 12, .text = "x\r\n", .count = 3, .title = "T"});
  board_.add({.base = 12, .response = 3, .text = "first\r\nsecond\r\n"});
  NoteStore& store = board_.at(12, 3);
  std::string path = board_.dir.prefix() + "00001upl";
  // The last argument of writeMessageFile picks the templates: true takes entry 0, false entry 1.
  // Changing entry 1 alone shows up as "|" in the 'M' file below, while the 'W' file keeps ">".
  board_.config.quoting[1] = "|";

  // The lower-case key quotes nothing and leaves just the empty first line.
  ASSERT_EQ(writeMessageFile(store, path, 'w', true), 1);
  EXPECT_EQ(board_.dir.read("00001upl"), "\r\n");

  ASSERT_EQ(writeMessageFile(store, path, 'W', true), 1);
  EXPECT_EQ(board_.dir.read("00001upl"),
            "\r\n>first\r\n>second\r\n/* from the res.3 on #12 written by pcs01234 (handle) */\r\n");

  board_.config.attributionFirst = true;
  ASSERT_EQ(writeMessageFile(store, path, 'M', false), 1);
  EXPECT_EQ(board_.dir.read("00001upl"),
            "\r\n/* from the res.3 on #12 (board.name) written by pcs01234 (handle) */\r\n|first\r\n|second\r\n");
}

// The false argument would select the citation that names the board, as for 'M' above, but on a
// mailbox the citation gives only the writer and handle, without board or article number.
TEST_F(ExportTest, MessageFileQuotingAMailUsesTheMailCitation) {
  ArticleStore box("mailbox.pcs01234", "Mailbox");
  box.add({.base = 1, .text = "x\r\n", .author = "someone@example.com", .count = 1, .title = "someone"});
  box.add({.base = 1, .response = 1, .text = "From someone\r\nhello\r\n", .author = "someone@example.com",
           .handle = "some"});
  std::string path = box.dir.prefix() + "00002upl";
  ASSERT_EQ(writeMessageFile(box.at(1, 1), path, 'R', false), 1);
  EXPECT_EQ(box.dir.read("00002upl"), "\r\n>From someone\r\n>hello\r\n/* written by someone@example.com (some) */\r\n");
}

// ---- Signatures ---------------------------------------------------------------------------

class FixedClockEnv final : public testing::PassThroughEnv {
 public:
  // The fields run year, month, day, hour, minute, second, weekday; weekday 6 is the Saturday
  // expected in the signature.
  LocalTime localTime() override { return LocalTime{2026, 12, 5, 9, 3, 7, 6}; }
};

// The response number in the signature is the basenote's count, 12, although response 3 is the
// current article. The end mark \x1a must vanish, or the signature would stand behind the end of
// the text.
TEST_F(ExportTest, SignatureOverwritesTheEndMarkAndExpandsItsTokens) {
  board_.add({.base = 12, .text = "x\r\n", .count = 12, .title = "T"});
  board_.add({.base = 12, .response = 3, .text = "r\r\n"});
  FixedClockEnv env;
  NoteStore& store = board_.at(12, 3, env);
  board_.dir.write("msg", "body\r\n\x1a");
  std::string path = board_.dir.prefix() + "msg";
  ASSERT_EQ(appendSignature(store, path, "Me", true), 1);
  EXPECT_EQ(board_.dir.read("msg"), "body\r\n\r\nMe /* read up to res.12 (Sat Dec  5 09:03:07 2026) */\r\n");

  // A "$" that starts no known token stays as it is and scanning goes on at the next character:
  // "$X" is kept, and in "$$H" the first "$" is kept while "$H" becomes "Me", giving "$X$Me". The
  // last "$" also stays, and no line end is added unless the template asks for one.
  board_.config.signatures[1] = "$R $N $B $X$$H 100$";
  board_.dir.write("msg", "");
  ASSERT_EQ(appendSignature(store, path, "Me", false), 1);
  EXPECT_EQ(board_.dir.read("msg"), "Res.12 12 board.name $X$Me 100$");
}

TEST_F(ExportTest, SignatureThatCannotBeWrittenLeavesTheMessageAsItWas) {
  board_.add({.base = 7, .text = "x\r\n"});
  testing::FaultEnv env;
  NoteStore& store = board_.at(7, 0, env);
  board_.dir.write("msg", "body\r\n\x1a");
  env.setWriteBudget(5);
  EXPECT_EQ(appendSignature(store, board_.dir.prefix() + "msg", "Me", true), 0);
  // The end mark has to be back too, since a successful signature is written over it.
  EXPECT_EQ(board_.dir.read("msg"), "body\r\n\x1a");
}

TEST_F(ExportTest, SignatureOfABasenoteWithoutResponses) {
  board_.add({.base = 7, .text = "x\r\n"});
  FixedClockEnv env;
  // "$r" and "$R" differ in the spelling they give when the count is 0, and "$C" gives the line
  // end. The message file does not exist beforehand, so the call also has to create it.
  board_.config.signatures[0] = "$r/$R$C";
  std::string path = board_.dir.prefix() + "msg";
  ASSERT_EQ(appendSignature(board_.at(7, 0, env), path, "Me", true), 1);
  EXPECT_EQ(board_.dir.read("msg"), "basenote/BaseNote\r\n");
}

}  // namespace
}  // namespace kobs
