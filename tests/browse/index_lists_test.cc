// The two lists of the reader: the note index and the response index. Their bytes come
// from the row formats: headers, columns, the unread marks in every case, the preview of
// the response index, the way back from a chosen row to an archive note.
#include <gtest/gtest.h>

#include <cstdio>

#include "browse/note_index.h"
#include "browse/response_index.h"
#include "browse_fixture.h"
#include "console/console.h"
#include "pager/pager.h"

namespace kobs {
namespace {

using testing::Basenote;
using testing::BoardFiles;
using testing::BrowseTest;
using testing::Note;

// A body line: the text padded with blanks to 79 bytes, then CR LF.
std::string bodyLine(const std::string& text) { return text + std::string(79 - text.size(), ' ') + "\r\n"; }

// "%*s%*ld%c%-*.*s%*ld %-*.*s" with 5, mm/dd, 4, number % 10000, mark, 8, 8, author, 3,
// count, 57, 57, title.
std::string noteRow(const char* mmdd, long number, char mark, const char* author, long count, const char* title) {
  char buf[200];
  // The widths add up to 5+4+1+8+3+1+57 = 79, exactly a body line, so bodyLine has nothing left to
  // pad. The number is cut to its last four digits: archive note 10003 shows as 3.
  std::snprintf(buf, sizeof buf, "%*s%*ld%c%-*.*s%*ld %-*.*s", 5, mmdd, 4, number % 10000, mark, 8, 8, author, 3,
                count, 57, 57, title);
  return bodyLine(buf);
}

// "%3ld%c%5s %5s %-8.8s " and the preview.
std::string responseRow(long response, char mark, const char* mmdd, const char* time, const char* author,
                        const std::string& preview) {
  char buf[200];
  // The fixed columns take 3+1+5+1+5+1+8+1 = 25 bytes, which leaves 54 for the preview. A longer
  // preview would make the padding count in bodyLine wrap, so callers pass the text as it is
  // expected after cutting.
  std::snprintf(buf, sizeof buf, "%3ld%c%5s %5s %-8.8s ", response, mark, mmdd, time, author);
  return bodyLine(buf + preview);
}

class IndexListsTest : public BrowseTest {
 protected:
  std::string screen() { return dir_.read(view().name); }
  // The basenote comes first because jumpToResponse moves within the current basenote. A failed
  // ASSERT here leaves only this helper, not the test that called it.
  void goToResponse(int basenote, int response) {
    ASSERT_EQ(jumpToBasenote(store(), view(), basenote), 1);
    ASSERT_EQ(jumpToResponse(store(), view(), response), 1);
  }
};

// Three things decide the mark, in this order: a read mark of 10000 gives '-'; a read mark below
// the response count gives '+'; otherwise the flag of an ordinary note is shown, or '*' for an
// archive note, numbered above 10000. Note 5 has read mark 2 of 3 responses, so '+' hides its '@';
// note 2 has no responses and no read mark, so its '%' stays.
TEST_F(IndexListsTest, NoteIndexRowsShowEveryUnreadMark) {
  BoardFiles b;
  b.basenote({1, 2, ' ', "open, read"}).note({1, 0});
  b.basenote({2, 0, '%', "closed"}).note({2, 0});
  b.basenote({3, 0, '@', "author write only"}).note({3, 0});
  b.basenote({4, 5, '%', "closed, set aside"}).note({4, 0});
  b.basenote({5, 3, '@', "unread"}).note({5, 0});
  b.basenote({10003, 1, ' ', "archive, read"}).note({10003, 0});
  b.basenote({10004, 2, ' ', "archive, unread"}).note({10004, 0});
  b.basenote({10005, 2, '%', "archive, set aside"}).note({10005, 0});
  open(b);
  marks().setMark(1, 2);
  marks().setMark(4, 10000);
  marks().setMark(5, 2);
  marks().setMark(10003, 1);
  marks().setMark(10004, 1);
  marks().setMark(10005, 10000);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  // A note other than the first is made current, so that a list which moved the cursor to either
  // end would be noticed below.
  ASSERT_EQ(jumpToBasenote(store(), view(), 5), 1);
  view().status = "old";
  ASSERT_EQ(writeNoteIndex(store(), view(), marks()), 1);
  EXPECT_EQ(view().status, "");
  // Two header lines and eight rows.
  EXPECT_EQ(view().lineCount, 10);
  EXPECT_EQ(screen(), "[ INDEX ] title (fj.test)\r\nDate   No Creator Res Title\r\n" +
                          noteRow("03/07", 1, ' ', "pcs00001", 2, "open, read") +
                          noteRow("03/07", 2, '%', "pcs00001", 0, "closed") +
                          noteRow("03/07", 3, '@', "pcs00001", 0, "author write only") +
                          noteRow("03/07", 4, '-', "pcs00001", 5, "closed, set aside") +
                          noteRow("03/07", 5, '+', "pcs00001", 3, "unread") +
                          noteRow("03/07", 10003, '*', "pcs00001", 1, "archive, read") +
                          noteRow("03/07", 10004, '+', "pcs00001", 2, "archive, unread") +
                          noteRow("03/07", 10005, '-', "pcs00001", 2, "archive, set aside"));
  EXPECT_EQ(at(), "5/0");  // writing the list does not move
}

// A mailbox shows '+' and '-' as other boards do, but a read note gets a blank: neither the '%' of
// note 1 nor the '*' of archive note 10003 appears.
TEST_F(IndexListsTest, NoteIndexOfAMailboxShowsNoFlagsButReadState) {
  BoardFiles b;
  // The "mailbox." prefix makes BoardFiles build the wide records, which hold the long sender
  // address; the list still cuts it to 8 columns.
  b.name = "mailbox.pcs00001";
  b.file = "002mapc";
  b.basenote({1, 0, '%', "Sender Handle", "someone@example.com"}).note({1, 0});
  b.basenote({2, 1, ' ', "unread"}).note({2, 0});
  b.basenote({10003, 1, ' ', "archive"}).note({10003, 0});
  b.basenote({10004, 1, ' ', "archive, set aside"}).note({10004, 0});
  open(b);
  marks().setMark(10003, 1);
  marks().setMark(10004, 10000);
  ASSERT_EQ(writeNoteIndex(store(), view(), marks()), 1);
  EXPECT_EQ(screen(), "[ INDEX ] title (mailbox.pcs00001)\r\nDate   No From    Num Handle\r\n" +
                          noteRow("03/07", 1, ' ', "someone@example.com", 0, "Sender Handle") +
                          noteRow("03/07", 2, '+', "pcs00001", 1, "unread") +
                          noteRow("03/07", 10003, ' ', "pcs00001", 1, "archive") +
                          noteRow("03/07", 10004, '-', "pcs00001", 1, "archive, set aside"));
}

TEST_F(IndexListsTest, NoteIndexColumnsHoldTheirFieldsAndCutCharactersWhole) {
  BoardFiles b;
  // The title starts at column 22, counted from 0, so 56 letters end at column 77. The first byte
  // of the pair would fall on 78, the last column, and the second outside the row; the pair is
  // dropped and a blank fills the column.
  std::string title(56, 'T');
  title += "\x88\x9f";  // a double-byte character across column 78
  // Ten letters of author are cut to 8, and a count of 123 fills its three columns, so the two
  // fields touch without a blank between them.
  b.basenote({7, 123, ' ', title, "abcdefghij"}).note({7, 0});
  b.basenote({8, 1, ' ', std::string(73, 'x')}).note({8, 0});
  open(b);
  ASSERT_EQ(writeNoteIndex(store(), view(), marks()), 1);
  std::string rows = screen().substr(std::string("[ INDEX ] title (fj.test)\r\nDate   No Creator Res Title\r\n").size());
  // A row is 79 columns plus CR LF, 81 bytes, which is the step used in the offsets below.
  ASSERT_EQ(rows.size(), 2u * 81);
  EXPECT_EQ(rows.substr(0, 81), bodyLine("03/07   7+abcdefgh123 " + std::string(56, 'T')));
  EXPECT_EQ(rows.substr(18, 3), "123");
  EXPECT_EQ(rows.substr(81 + 22, 57), std::string(57, 'x'));
  EXPECT_EQ(rows.substr(81 + 79, 2), "\r\n");
}

// Notes 1, 10001 and 20001 all show the number 1, so the choice has to be settled by the rest of
// the row. The 20 bytes passed hold date, number, mark and author, but stop before the last digit
// of the count.
TEST_F(IndexListsTest, AChosenRowReachesTheArchiveNoteItShowsWhateverItsMark) {
  BoardFiles b;
  b.basenote({1, 2, ' ', "ordinary", "pcs00001", "95/03/07"}).note({1, 0});
  b.basenote({10001, 2, ' ', "archive", "pcs00002", "94/03/07"}).note({10001, 0});
  b.basenote({10002, 3, ' ', "archive", "pcs00003", "94/05/01"}).note({10002, 0});
  b.basenote({20001, 1, ' ', "archive", "pcs00001", "95/03/07"}).note({20001, 0});
  open(b);
  marks().setMark(10001, 1);      // '+', not '*'
  marks().setMark(10002, 10000);  // '-'
  marks().setMark(20001, 1);      // '*', and the row of basenote 1 but for its mark
  struct Case {
    std::string row;
    int32_t basenote;
  };
  // The second row differs from basenote 1 by its author, the fourth only by its mark. The last
  // two match no note, so '*' adds 10000 to the number, giving 10002, and '+' leaves 2, even
  // though the board has no basenote 2.
  const Case cases[] = {
      {noteRow("03/07", 1, '+', "pcs00001", 2, "ordinary"), 1},
      {noteRow("03/07", 1, '+', "pcs00002", 2, "archive"), 10001},
      {noteRow("05/01", 2, '-', "pcs00003", 3, "archive"), 10002},
      {noteRow("03/07", 1, '*', "pcs00001", 1, "archive"), 20001},
      // A row of another list: the mark column alone decides.
      {noteRow("01/01", 2, '*', "pcs99999", 9, "gone"), 10002},
      {noteRow("01/01", 2, '+', "pcs99999", 9, "gone"), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(noteIndexChoice(store(), marks(), c.row.substr(0, 20)), c.basenote) << c.row;
  // A row without a number chooses nothing.
  EXPECT_EQ(noteIndexChoice(store(), marks(), "              "), 0);
  // With the row named by the list browser, rows alike in their first 20 bytes are told
  // apart too.
  BoardFiles twins;
  twins.basenote({1, 2, ' ', "ordinary"}).note({1, 0});
  twins.basenote({10001, 2, ' ', "archive"}).note({10001, 0});
  // open() writes the new files before reopen() drops the old store, so the store is dropped here
  // first and does not hold the old files during the write.
  store_.reset();
  open(twins);
  std::string twin = noteRow("03/07", 1, '+', "pcs00001", 2, "").substr(0, 20);
  // The last argument is the row's position in the list, from 0. Position 7 lies beyond the two
  // rows, and the choice falls back to the first note that matches.
  EXPECT_EQ(noteIndexChoice(store(), marks(), twin, 0), 1);
  EXPECT_EQ(noteIndexChoice(store(), marks(), twin, 1), 10001);
  EXPECT_EQ(noteIndexChoice(store(), marks(), twin, 7), 1);
}

TEST_F(IndexListsTest, ResponseIndexRowsShowTheirMarksAndPreviews) {
  BoardFiles b;
  b.thread(1, 0);
  // Blank space before the first word is skipped, and the line end after it becomes one blank.
  b.basenote({2, 3, '@', "the title"}).note({2, 0, "pcs00002", "95/03/07", "10:00", "h", "\r\n\r\n   First word\r\n"});
  // Runs of tabs, blanks, line ends and the byte pair 81 40 each shrink to one blank, giving "a b
  // c d". The literal is split before "c", which would otherwise be read as another hex digit of
  // \x40.
  b.note({2, 1, "pcs00003", "95/03/08", "11:05", "h", "a\t\tb\x81\x40\x81\x40" "c  \r\nd"});
  b.note({2, 2, "abcdefghijk", "95/03/09", "12:10", "h", "read up to here"});
  b.note({2, 3, "pcs00004", "95/03/10", "13:15", "h", "unread"});
  b.thread(3, 0);
  open(b);
  // Read up to response 2: rows 0 to 2 show the basenote's flag '@', and row 3 shows '+'.
  marks().setMark(2, 2);
  ASSERT_EQ(jumpToBasenote(store(), view(), 2), 1);
  ASSERT_EQ(jumpToResponse(store(), view(), 3), 1);
  ASSERT_EQ(writeResponseIndex(store(), view(), marks()), 1);
  EXPECT_EQ(view().lineCount, 6);
  EXPECT_EQ(screen(), "[ RESPONSE-INDEX ] title (fj.test) Note 2\r\n No Date  Time  Author   Title:the title\r\n" +
                          responseRow(0, '@', "03/07", "10:00", "pcs00002", "First word ") +
                          responseRow(1, '@', "03/08", "11:05", "pcs00003", "a b c d") +
                          responseRow(2, '@', "03/09", "12:10", "abcdefgh", "read up to here") +
                          responseRow(3, '+', "03/10", "13:15", "pcs00004", "unread"));
  EXPECT_EQ(at(), "2/3");

  marks().setMark(2, 10000);
  ASSERT_EQ(writeResponseIndex(store(), view(), marks()), 1);
  std::string s = screen();
  // Steps over the two header lines; the mark is at offset 3 of a row, after the three-digit
  // response number.
  size_t first = s.find("\r\n", s.find("\r\n") + 2) + 2;
  for (int row = 0; row < 4; ++row) EXPECT_EQ(s[first + 81 * row + 3], '-') << row;
}

TEST_F(IndexListsTest, ResponseIndexOfAnArchiveNoteAndOfAMailbox) {
  BoardFiles b;
  b.thread(10003, 1);
  open(b);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  ASSERT_EQ(writeResponseIndex(store(), view(), marks()), 1);
  // With no read mark set the basenote itself still counts as read and gets '*', while response 1
  // is unread. The header gives the note number in full, not cut to four digits as in the note
  // index.
  EXPECT_EQ(screen(), "[ RESPONSE-INDEX ] title (fj.test) Note 10003\r\n No Date  Time  Author   Title:a title\r\n" +
                          responseRow(0, '*', "03/07", "12:34", "pcs00001", "text of 10003.0 ") +
                          responseRow(1, '+', "03/07", "12:34", "pcs00001", "text of 10003.1 "));
  BoardFiles m;
  m.name = "mailbox.pcs00001";
  m.file = "002mapc";
  m.basenote({4, 0, '%'}).note({4, 0});
  store_.reset();
  open(m);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  ASSERT_EQ(writeResponseIndex(store(), view(), marks()), 1);
  // The mailbox header ends at "From", without a title, and the '%' flag is not shown.
  EXPECT_EQ(screen(), "[ RESPONSE-INDEX ] title (mailbox.pcs00001) Note 4\r\n No Date  Time  From\r\n" +
                          responseRow(0, ' ', "03/07", "12:34", "pcs00001", "text"));
}

TEST_F(IndexListsTest, PreviewStopsAtColumn79WithoutHalfACharacter) {
  std::string row(25, 'p');
  row.back() = ' ';
  // The row holds 25 bytes and 53 letters bring it to 78, so a two-byte character would end at 80.
  // It is left out whole, and the "y" after it must not slip into the free column.
  appendPreview(row, std::string(53, 'x') + "\x88\x9f" + "yy");
  EXPECT_EQ(row, std::string(24, 'p') + " " + std::string(53, 'x'));  // the body line pads it
  std::string other(25, ' ');
  // With 52 letters the row reaches 77 and the character fits exactly, ending at 79.
  appendPreview(other, std::string(52, 'x') + "\x88\x9f" + "yy");
  EXPECT_EQ(other, std::string(25, ' ') + std::string(52, 'x') + "\x88\x9f");
  std::string lone(25, ' ');
  // A first byte with no second one at the end of the text is dropped as well.
  appendPreview(lone, "ab\x88");
  EXPECT_EQ(lone, std::string(25, ' ') + "ab");
}

TEST_F(IndexListsTest, HeaderLinesAreCutToWhatThePagerReads) {
  BoardFiles b;
  b.basenote({1, 0, ' ', std::string(73, 't')}).note({1, 0});
  open(b);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  ASSERT_EQ(writeResponseIndex(store(), view(), marks()), 1);
  std::string s = screen();
  size_t end1 = s.find("\r\n");
  size_t end2 = s.find("\r\n", end1 + 2);
  EXPECT_LE(end1, 97u);
  // The labels take 31 bytes and the title 73, 104 in all, so the line is cut to 97 and keeps 66
  // letters of the title. The first header line is short here, hence only an upper bound for it.
  EXPECT_EQ(end2 - end1 - 2, 97u);
  EXPECT_EQ(s.substr(end1 + 2, 31), " No Date  Time  Author   Title:");
}

TEST_F(IndexListsTest, TheResponseIndexLeadsToTheArticleChosen) {
  BoardFiles b;
  b.thread(1, 1).thread(2, 3).thread(3, 0);
  open(b);
  goToResponse(2, 1);
  // A copy, so that the dumb terminal applies to the console and pager only and the store's own
  // configuration stays as it was.
  Config screen = config_;
  screen.terminal = TerminalKind::kDumb;
  Console console(screen, Env::host());
  Pager pager(console, Env::host(), screen);
  // The selection starts on response 1; one row down and Enter.
  console_.terminal().feed("j\r");
  showResponseIndex(store(), view(), marks(), pager);
  EXPECT_EQ(at(), "2/2");
  EXPECT_EQ(view().status, "");
  // Left without a choice: back on the article it started from.
  console_.terminal().feed("jjq");
  showResponseIndex(store(), view(), marks(), pager);
  EXPECT_EQ(at(), "2/2");
  // The list was written to the same screen file as the article, so leaving it has to write the
  // article's text again.
  EXPECT_NE(dir_.read(view().name).find(BoardFiles::lineOf(2, 2)), std::string::npos);
  console_.terminal().feed("k\r");
  showResponseIndex(store(), view(), marks(), pager);
  EXPECT_EQ(at(), "2/1");
}

TEST_F(IndexListsTest, ListsNeedTheBoardAndTheirFile) {
  open(BoardFiles{}.thread(1, 0));
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  // The directory does not exist, so the screen file cannot be created.
  view().name = "nodir/kobs0000.tmp";
  EXPECT_EQ(writeNoteIndex(store(), view(), marks()), 0);
  EXPECT_EQ(writeResponseIndex(store(), view(), marks()), 0);
  // The usable name is put back, so that the failures below come from the closed board and not
  // from the file.
  view().name = "kobs0000.tmp";
  store().closeBoard();
  EXPECT_EQ(writeNoteIndex(store(), view(), marks()), 0);
  EXPECT_EQ(writeResponseIndex(store(), view(), marks()), 0);
}

}  // namespace
}  // namespace kobs
