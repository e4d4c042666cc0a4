// The screen file of an article (header lines, the 79-column body) and its print on the
// console, from small boards built record by record.
#include "browse/article_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "browse/article_fixture.h"
#include "platform/charset.h"
#include "support/fake_terminal.h"

namespace kobs {
namespace {

using testing::ArticleStore;
using testing::bodyLine;
using testing::CapturedConsole;
using testing::StoredArticle;

// The screen form of the four header lines of basenote 1 of the fixture's board.
std::string basenoteHeader(const std::string& status, const std::string& title, long size,
                           const std::string& time = "12:34") {
  // Only what the tests vary is a parameter; board, number, date and author are the ones the
  // fixture gives by itself. size counts the stored text with its line ends, not the padded screen
  // lines, so "body\r\n" counts 6.
  return " Note 1 Board Title (board.name)\r\n" + status + "\r\nTitle:" + title + "\r\nBytes: " + std::to_string(size) +
         " Date : 95/03/07 " + time + " Author pcs01234(handle)\r\n";
}

// Steps over the four header lines by their CR LF pairs and returns the rest. The screen must hold
// at least those four line ends for the offset to mean anything.
std::string bodyOf(const std::string& screen) {
  size_t at = 0;
  for (int i = 0; i < 4; ++i) at = screen.find("\r\n", at) + 2;
  return screen.substr(at);
}

// The alphabet repeats every 26 bytes and 79 is 3 * 26 + 1, so successive 79-byte pieces begin
// with a, b, c and d. A byte lost or doubled at a break therefore shifts the letters and shows,
// which a run of one letter would not reveal within a full line.
std::string letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// One text as stored and the screen lines it must become. The lines are written without padding,
// which bodyLine adds when the test builds the expected body.
struct LayoutCase {
  const char* what;
  std::string text;
  std::vector<std::string> lines;  // the body lines, before padding
};

class ScreenBodyTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenBodyTest, LaysOutTheTextIn79Columns) {
  const LayoutCase& c = GetParam();
  ArticleStore board;
  board.add({.base = 1, .text = c.text});
  // The three values are the screen file's name, the status and the line count; showArticle has to
  // replace the 0.
  ViewFile view{"kobs0000.tmp", "", 0};
  ASSERT_EQ(showArticle(board.at(1, 0), view), 1);
  std::string expected;
  for (const std::string& line : c.lines) expected += bodyLine(line);
  std::string screen = board.screenFile();
  EXPECT_EQ(bodyOf(screen), expected) << c.what;
  // The count takes in the four header lines, so an empty text still gives 4.
  EXPECT_EQ(view.lineCount, 4 + static_cast<int32_t>(c.lines.size())) << c.what;
}

// It takes two columns and must not be split. After 78 letters only column 79 is free, so both
// bytes move to the next line; after 77 letters they fill columns 78 and 79 and stay.
const std::string kKanji = "\x88\x9f";  // one double-byte character

// A line that reaches 79 columns ends at once, so a CR right after it ends a further, empty line.
// Tabs go to the next multiple of 8: "abc" gets 5 blanks, while from column 75 the stop at 80 is
// cut to 79, giving 4 blanks and putting X on the next line. An ESC that starts no JIS sequence is
// dropped alone, so "[2J" stays as text; the sequences that switch JIS on and off vanish whole.
INSTANTIATE_TEST_SUITE_P(
    Layout, ScreenBodyTest,
    ::testing::Values(
        LayoutCase{"100 characters", std::string(100, 'x') + "\r\n", {std::string(79, 'x'), std::string(21, 'x')}},
        LayoutCase{"exactly 79 characters end their line, then the CR ends an empty one",
                   std::string(79, 'x') + "\r\nnext\r\n", {std::string(79, 'x'), "", "next"}},
        LayoutCase{"double-byte character at column 79 moves whole",
                   std::string(78, 'x') + kKanji + "y\r\n", {std::string(78, 'x'), kKanji + "y"}},
        LayoutCase{"double-byte character ending at column 79 stays",
                   std::string(77, 'x') + kKanji + "y\r\n", {std::string(77, 'x') + kKanji, "y"}},
        LayoutCase{"tab at column 3", "abc\tX\r\n", {"abc     X"}},
        LayoutCase{"tab at column 75 fills to 79", std::string(75, 'x') + "\tX\r\n",
                   {std::string(79, 'x').replace(75, 4, "    "), "X"}},
        LayoutCase{"a 300-byte line loses nothing", letters(300) + "\r\n",
                   {letters(300).substr(0, 79), letters(300).substr(79, 79), letters(300).substr(158, 79),
                    letters(300).substr(237)}},
        LayoutCase{"LF alone ends a line", "one\ntwo\n\nthree\n", {"one", "two", "", "three"}},
        LayoutCase{"CR alone ends a line", "one\rtwo\r\n", {"one", "two"}},
        LayoutCase{"last line without line end", "one\r\ntwo", {"one", "two"}},
        LayoutCase{"control bytes dropped",
                   std::string("a\x1b[2Jb\x07" "c\x0c" "d\x08" "e\x7f" "f") + '\0' + "g\r\n", {"a[2Jbcdefg"}},
        LayoutCase{"lone lead byte at the very end is not shown", "ab\x88", {"ab"}},
        LayoutCase{"JIS stretches decoded", "\x1b$@0!\x1b(J-\x1b$BF|K\\\x1b(B\r\n",
                   {"\x88\x9f-\x93\xfa\x96\x7b"}},
        LayoutCase{"empty text", "", {}}));

// The first text has no line end, so only the size in its note record tells where it stops. The
// count of 6 is four header lines and two body lines.
TEST(ShowArticleTest, ReadsNoByteOfTheNextArticle) {
  ArticleStore board;
  board.add({.base = 1, .text = "first\r\nno line end"});
  board.add({.base = 2, .text = "SECOND\r\n"});
  ViewFile view{"kobs0000.tmp", "", 0};
  ASSERT_EQ(showArticle(board.at(1, 0), view), 1);
  EXPECT_EQ(bodyOf(board.screenFile()), bodyLine("first") + bodyLine("no line end"));
  EXPECT_EQ(view.lineCount, 6);
}

TEST(ShowArticleTest, TextFileEndingEarlyShowsWhatIsThere) {
  ArticleStore board;
  board.add({.base = 1, .text = "short\r\n"});
  ViewFile view{"kobs0000.tmp", "", 0};
  // Changes the size of the article already selected. The next line passes the store itself
  // instead of calling at again, so that showArticle works with this changed value.
  board.at(1, 0).currentNote.size = 5000;  // more bytes than the text file holds
  ASSERT_EQ(showArticle(*board.store, view), 1);
  EXPECT_EQ(bodyOf(board.screenFile()), bodyLine("short"));
}

TEST(ShowArticleTest, ScreenFormHeader) {
  ArticleStore board;
  board.add({.base = 1, .text = "body\r\n", .time = "13:30", .title = "The title"});
  ViewFile view{"kobs0000.tmp", "", 0};
  ASSERT_EQ(showArticle(board.at(1, 0), view), 1);
  EXPECT_EQ(board.screenFile(), basenoteHeader("[ BASENOTE ]", "The title", 6, "13:30") + bodyLine("body"));
  EXPECT_EQ(view.lineCount, 5);
}

// count and flag go into the basenote's index line, while response picks the article to show, with
// 0 for the basenote itself.
struct StatusCase {
  long base;
  long response;
  long count;
  char flag;
  std::string status;
};

TEST(ShowArticleTest, StatusLineOfEachKind) {
  // Numbers are right-aligned in three places, so 12 is preceded by an extra blank. A basenote
  // number above 10000 gives the archive remark in place of the one for its flag, as the last two
  // cases show with '%' and '@'.
  const std::vector<StatusCase> cases = {
      {1, 0, 0, ' ', "[ BASENOTE ]"},
      {1, 0, 12, ' ', "[ BASENOTE with  12Res ]"},
      {1, 3, 12, ' ', "[ RESPONSE:   3 of  12 ]"},
      {1, 0, 0, '%', "[ BASENOTE ] (Closed)"},
      {1, 3, 12, '@', "[ RESPONSE:   3 of  12 ] (Author Write Only)"},
      {10003, 0, 0, '%', "[ BASENOTE ] (Archive Note)"},
      {10003, 2, 4, '@', "[ RESPONSE:   2 of   4 ] (Archive Note)"},
  };
  for (const StatusCase& c : cases) {
    ArticleStore board;
    board.add({.base = c.base, .text = "x\r\n", .count = c.count, .flag = c.flag});
    // Only the response to be shown is stored, although the count may say 12; the total in the
    // status line thus comes from the count and not from the records present.
    if (c.response != 0) board.add({.base = c.base, .response = c.response, .text = "y\r\n"});
    ViewFile view{"kobs0000.tmp", "", 0};
    ASSERT_EQ(showArticle(board.at(c.base, c.response), view), 1);
    std::string screen = board.screenFile();
    // Archived notes show their number without the 10000, so 10003 appears as Note 3.
    std::string first = " Note " + std::to_string(c.base % 10000) + " Board Title (board.name)\r\n";
    EXPECT_EQ(screen.substr(0, first.size()), first) << c.status;
    // Two bytes more than the status are compared, so that the line must end right there and a
    // surplus remark would fail.
    EXPECT_EQ(screen.substr(first.size(), c.status.size() + 2), c.status + "\r\n") << c.status;
  }
}

// The index says 12 responses but number 15 exists. Showing it must both print "15 of 15" and
// write 15 into the basenote's index line, which the comparison after closing the board confirms.
TEST(ShowArticleTest, ResponseAboveTheCountRaisesTheStoredCount) {
  ArticleStore board;
  board.add({.base = 1, .text = "x\r\n", .count = 12});
  board.add({.base = 1, .response = 15, .text = "y\r\n"});
  ViewFile view{"kobs0000.tmp", "", 0};
  ASSERT_EQ(showArticle(board.at(1, 15), view), 1);
  EXPECT_NE(board.screenFile().find("\r\n[ RESPONSE:  15 of  15 ]\r\n"), std::string::npos);
  board.store->closeBoard();
  EXPECT_EQ(board.indexFile(), testing::indexLine(false, 1, "95/03/07", "pcs01234", 15, "a title"));
}

TEST(ShowArticleTest, ScreenFileIsCreatedNewAndNeverFollowsALink) {
  ArticleStore board;
  board.add({.base = 1, .text = "body\r\n"});
  board.dir.write("victim", "keep me");
  // The link sits where the screen file belongs. Opening that name for writing in the ordinary way
  // would go through the link and overwrite victim.
  ASSERT_EQ(::symlink(board.dir.file("victim").c_str(), board.dir.file("tmp/kobs0000.tmp").c_str()), 0);
  ViewFile view{"kobs0000.tmp", "", 0};
  ASSERT_EQ(showArticle(board.at(1, 0), view), 1);
  EXPECT_EQ(board.dir.read("victim"), "keep me");
  EXPECT_EQ(bodyOf(board.screenFile()), bodyLine("body"));
  // Shown again: the same file made anew, known to the pager as a new write.
  uint32_t revision = view.revision;
  ASSERT_EQ(showArticle(*board.store, view), 1);
  // The name stays the same when an article is shown again, so the revision is what tells a new
  // screen file from the old one.
  EXPECT_NE(view.revision, revision);
  EXPECT_EQ(view.name, "kobs0000.tmp");
}

TEST(ShowArticleTest, MissingTemporaryDirectoryFailsAndChangesNothing) {
  ArticleStore board;
  board.add({.base = 1, .text = "body\r\n", .count = 2});
  board.add({.base = 1, .response = 3, .text = "three\r\n"});
  // This directory is never made, so the screen file cannot be created there.
  board.config.tempDir = board.dir.prefix() + "nowhere\\";
  // Response 3 lies above the stored count of 2, so showing it successfully would raise the count.
  // That makes the unchanged index at the end a real check that the failure comes first.
  NoteStore& store = board.at(1, 3);
  const std::string index = board.indexFile();
  // Starts from a line count other than 0, so that a reset on the failing path would be noticed.
  ViewFile view{"kobs0000.tmp", "status", 7};
  EXPECT_EQ(showArticle(store, view), 0);
  EXPECT_EQ(view.lineCount, 7);
  board.store->closeBoard();
  EXPECT_EQ(board.indexFile(), index);  // the response count is not raised either
}

// ---- Mail -------------------------------------------------------------------------------

// A mail as the mail capture stores it: sender line, header, empty line, body.
const std::string kMail =
    "From someone@example.com Mar 07 13:30:00 1995\r\n"
    "Subject: =?iso-2022-jp?B?GyRCRnxLXBsoQg==?= and =?ISO-2022-JP?B?GyRAMCEbKEo=?=\r\n"
    "\r\n"
    "\x1b$@F|K\\\x1b(J old\r\n"
    "\x1b$BF|K\\\x1b(B new\r\n";
// In kMail the same characters stand as the seven-bit bytes F|K\, after ESC $ @ on one line and
// ESC $ B on the next, so both ways of switching to JIS are covered.
const std::string kNihon = "\x93\xfa\x96\x7b";  // the two characters of Japan, Shift-JIS

// Fills a box with one sender: a basenote that stands for the sender, and the mail itself as its
// response 1. The caller makes the box, since the mailbox name and title are given at
// construction.
ArticleStore& mailbox(ArticleStore& box) {
  box.add({.base = 1, .text = "\r\n\r\n\tsomeone\x82\xb3\x82\xf1\r\n", .author = "someone@example.com",
           .count = 1, .flag = '@', .title = "someone"});
  box.add({.base = 1, .response = 1, .text = kMail, .author = "someone@example.com", .handle = "someone"});
  return box;
}

TEST(ShowArticleTest, MailShowsItsDecodedSubjectAndBodyWithoutTheSenderLine) {
  ArticleStore box("mailbox.pcs01234", "Mailbox");
  mailbox(box);
  ViewFile view{"kobs0000.tmp", "", 0};
  ASSERT_EQ(showArticle(box.at(1, 1), view), 1);
  // Bytes is the size of the mail as stored, with the sender line and the encoded subject,
  // although the screen shows neither in that form. The body has four lines: the decoded subject,
  // the empty line and two lines of text, which makes 8 with the header.
  std::string expected = " Note 1 Mailbox (mailbox.pcs01234)\r\n[ MAILBOX:   1 of   1 ]\r\nSubject: " + kNihon +
                         " and \x88\x9f\r\nBytes: " + std::to_string(kMail.size()) +
                         " Date : 95/03/07 12:34 Author someone@example.com(someone)\r\n" +
                         bodyLine("Subject: " + kNihon + " and \x88\x9f") +
                         bodyLine("") + bodyLine(kNihon + " old") + bodyLine(kNihon + " new");
  EXPECT_EQ(box.screenFile(), expected);
  EXPECT_EQ(view.lineCount, 8);
}

TEST(ShowArticleTest, MailboxSenderBasenoteShowsTheHandleAndNoRemark) {
  ArticleStore box("mailbox.pcs01234", "Mailbox");
  mailbox(box);
  ViewFile view{"kobs0000.tmp", "", 0};
  ASSERT_EQ(showArticle(box.at(1, 0), view), 1);
  std::string screen = box.screenFile();
  // Stops before the size line. In a mailbox the title line reads "Handle:" and the count says
  // "Mail"; the '@' flag, which on an ordinary board adds "(Author Write Only)", adds nothing
  // here.
  EXPECT_EQ(screen.substr(0, screen.find("Bytes:")),
            " Note 1 Mailbox (mailbox.pcs01234)\r\n[ BASENOTE with   1Mail ]\r\nHandle: someone\r\n");
}

TEST(ShowArticleTest, HeaderLinesStayWithinWhatThePagerReads) {
  ArticleStore box("mailbox.pcs01234", "Mailbox");
  // The subject, the 40-byte sender and the 18-byte handle are all long, so that both the subject
  // line and the author line are put to the test.
  std::string longSubject(150, 's');
  std::string sender = std::string(40, 'a');
  box.add({.base = 1, .text = "x\r\n", .author = sender, .count = 1, .title = "h"});
  box.add({.base = 1, .response = 1, .text = "From x\r\nSubject:" + longSubject + "\r\n\r\nbody\r\n", .author = sender,
           .handle = std::string(18, 'h')});
  ViewFile view{"kobs0000.tmp", "", 0};
  ASSERT_EQ(showArticle(box.at(1, 1), view), 1);
  std::string screen = box.screenFile();
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = screen.find("\r\n", at);
    // The limit leaves out the line end; with CR LF a header line may take 99 bytes.
    EXPECT_LE(end - at, 97u) << "header line " << i + 1;
    at = end + 2;
  }
  // A body line is 79 columns and CR LF, 81 bytes, whatever it holds. The subject line of 158
  // characters has to wrap, and the remainder of 0 shows that every piece was still padded in
  // full.
  EXPECT_EQ(screen.substr(at).size() % 81, 0u);
}

// ---- Print ------------------------------------------------------------------------------

TEST(PrintArticleTest, PrintsHeaderAndTextWithoutControlBytes) {
  ArticleStore board;
  const std::string text = "line \x1b]0;title\x07one\r\n\ttabbed\x0c\r\nbare\nlast";
  board.add({.base = 1, .text = text, .title = "T"});
  CapturedConsole console;
  printArticle(board.at(1, 0));
  // Unlike the screen file, the print neither pads nor wraps and keeps the tab. ESC, BEL and form
  // feed are dropped, CR LF becomes LF, and the unfinished last line gets a line end. Bytes still
  // counts the text before anything was dropped.
  EXPECT_EQ(console.output(), "\n\n Note 1 Board Title (board.name)\n[ BASENOTE ]\nTitle:T\nBytes: " +
                                  std::to_string(text.size()) +
                                  " Date : 95/03/07 12:34 Author pcs01234(handle)\nline ]0;titleone\n\ttabbed\nbare\nlast\n\n");
}

// A console whose screen is UTF-8, converting as the host terminal does.
class Utf8Terminal final : public Terminal {
 public:
  void write(std::string_view text) override { encoder_.convert(text, &output_); }
  void flush() override {}
  // There is no keyboard behind this terminal: a read gets the end of input at once, so code that
  // asks for a key cannot hang the test.
  int readByte() override { return kEndOfInput; }
  bool byteWaiting(int) override { return false; }
  bool inputEnded() const override { return true; }
  bool isInteractive() const override { return false; }
  const std::string& output() const { return output_; }

 private:
  Cp932ToUtf8 encoder_;
  std::string output_;
};

TEST(PrintArticleTest, MailReadsAsJapaneseOnAUtf8Console) {
  ArticleStore box("mailbox.pcs01234", "Mailbox");
  mailbox(box);
  Utf8Terminal screen;
  // Declared after screen, so the scope ends first and the console does not point at a terminal
  // that is already destroyed.
  ScopedConsole scope(&screen);
  printArticle(box.at(1, 1));
  const std::string nihon = "\xe6\x97\xa5\xe6\x9c\xac";  // the same two characters in UTF-8
  EXPECT_NE(screen.output().find("Subject: " + nihon + " and \xe4\xba\x9c\n"), std::string::npos);
  EXPECT_NE(screen.output().find("\n" + nihon + " old\n" + nihon + " new\n\n"), std::string::npos);
  // Decoding has to consume the JIS escape sequences of the mail; an ESC left over would reach the
  // user's terminal.
  EXPECT_EQ(screen.output().find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace kobs
