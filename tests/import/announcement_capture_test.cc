// Announcement and news capture end to end: the "#ann" header line selects the board, each
// item becomes a basenote of the manager with the item's text as response 1.
#include "import/announcement_capture.h"

#include <gtest/gtest.h>

#include "import/import_fixture.h"

namespace kobs::testing {
namespace {

// Imports made-up logs of announcement and news items and compares the summary line and the
// store's files with records built field by field. item() renders one item as the log shows it,
// and the fixture sets the header entries that a log line is matched against. A log needs such a
// header line before its items, or they are not stored. Several tests import twice into the same
// store, so later expectations build on what the earlier import left there.
const std::string kManagerHandle = "\x8E\x96\x96\xB1\x8B\xC7";  // 事務局
const std::string kHeader = "Secretariat news (ann.news)";

std::string item(const char* kind, int number, const std::string& title, const std::vector<std::string>& text) {
  long size = 0;
  // A line end counts as one byte here although CR LF is written: "two" and "lines" announce 4 + 6
  // = 10 bytes but take 12 in the log.
  for (const std::string& l : text) size += static_cast<long>(l.size()) + 1;
  // The day is the last digit of the number, so item 5 is dated 1995/03/05. Numbers that are
  // multiples of ten would give day 00.
  std::string out = std::string("[ ") + kind + " " + std::to_string(number) + " ]\r\nTitle: " + title +
                    "\r\nBytes: " + std::to_string(size) + "  Date: 1995/03/0" + std::to_string(number % 10) +
                    " 10:23\r\n";
  for (const std::string& l : text) out += l + "\r\n";
  return out;
}

class AnnouncementCaptureTest : public ImportTest {
 protected:
  // The entry in use stands second, so the search has to go past one that does not match.
  AnnouncementCaptureTest() { config.announcementHeaders = {"Other board (other.board)", kHeader}; }
};

TEST_F(AnnouncementCaptureTest, EachItemBecomesABasenoteWithItsTextAsResponseOne) {
  // The header line has characters before the entry, so the entry is found inside the line and
  // need not begin it.
  std::string log = "== " + kHeader + "\r\n" + item("ANNOUNCE", 1, "First", {"one"}) +
                    item("ANNOUNCE", 2, "Second", {"two", "lines"}) + item("ANNOUNCE", 3, "Third", {"three"});
  EXPECT_EQ(summary(importLog(log)), "3 announces included.\n");
  EXPECT_EQ(catalog(), catalogRec("ann.news", "Secretariat news", "001anne", '*'));

  std::string index, notes, text;
  const char* titles[] = {"First", "Second", "Third"};
  std::vector<std::string> bodies = {"one\r\n", "two\r\nlines\r\n", "three\r\n"};
  for (int i = 0; i < 3; ++i) {
    std::string date = "95/03/0" + std::to_string(i + 1);
    // The basenote's own text is just the title between blank lines: for "First" it is 4 + 5 + 4 =
    // 13 bytes, so the first body starts at offset 13.
    std::string base = std::string("\r\n\r\n") + titles[i] + "\r\n\r\n";
    index += indexRec(false, i + 1, '@', date, "net-mgr", 1, titles[i]);
    // text.size() is the offset of the text about to be added, so each record must be built before
    // its text is appended.
    notes += noteRec(false, i + 1, 0, date, "10:23", "net-mgr", kManagerHandle, base.size(), text.size());
    text += base;
    notes += noteRec(false, i + 1, 1, date, "10:23", "net-mgr", kManagerHandle, bodies[i].size(), text.size());
    text += bodies[i];
  }
  EXPECT_EQ(store("001annei.kob"), index);
  EXPECT_EQ(store("001annen.kob"), notes);
  EXPECT_EQ(store("001anner.kob"), text);

  // The same log again: stored again, numbered on from the board's last basenote.
  EXPECT_EQ(summary(importLog(log)), "3 announces included.\n");
  EXPECT_EQ(store("001annei.kob").size(), 6 * 107u);
  // Index records are 107 bytes long, so this reads the number at the start of the sixth one.
  EXPECT_EQ(store("001annei.kob").substr(5 * 107, 6), "000006");
}

TEST_F(AnnouncementCaptureTest, ANumberThatDoesNotRiseClosesTheBoardForTheRestOfTheVisit) {
  // After 5, item 2 does not rise and is refused; 6 and 7 are refused as well, although both are
  // above 5 and 7 is of the other kind.
  std::string log = kHeader + "\r\n" + item("NEWS", 5, "Five", {"5"}) + item("NEWS", 2, "Two", {"2"}) +
                    item("NEWS", 6, "Six", {"6"}) + item("ANNOUNCE", 7, "Seven", {"7"});
  EXPECT_EQ(summary(importLog(log)), "1 news included.\n");
  // The stored basenote is number 1: the item's own number decides whether it is taken, not how
  // the board numbers it.
  EXPECT_EQ(store("001annei.kob"), indexRec(false, 1, '@', "95/03/05", "net-mgr", 1, "Five"));
  // Selecting the board again on a new visit stores again.
  EXPECT_EQ(summary(importLog(kHeader + "\r\n" + item("NEWS", 2, "Two", {"2"}))), "1 news included.\n");
}

// The first item lacks its date and the second its title line. Neither closes the board, so the
// third is still stored.
TEST_F(AnnouncementCaptureTest, MalformedItemsStoreNothing) {
  std::string noDate = "[ ANNOUNCE 1 ]\r\nTitle: x\r\nBytes: 3\r\nabc\r\n";
  std::string noTitle = "[ ANNOUNCE 2 ]\r\nSubject: x\r\nBytes: 3  Date: 1995/03/07 10:23\r\nabc\r\n";
  EXPECT_EQ(summary(importLog(kHeader + "\r\n" + noDate + noTitle + item("ANNOUNCE", 3, "ok", {"ok"}))),
            "1 announce included.\n");
}

TEST_F(AnnouncementCaptureTest, FirstMatchingEntryWinsAndAnEmptyEntryStopsTheSearch) {
  // The shorter entry also occurs within the header line, and its own title, "news", goes into the
  // catalogue.
  config.announcementHeaders = {"news (ann.news)", kHeader};
  importLog(kHeader + "\r\n" + item("ANNOUNCE", 1, "x", {"x"}));
  EXPECT_EQ(catalog(), catalogRec("ann.news", "news", "001anne", '*'));

  config.announcementHeaders = {"", kHeader};
  std::string before = catalog();
  EXPECT_EQ(summary(importLog(kHeader + "\r\n" + item("ANNOUNCE", 1, "x", {"x"}))), "No message include.\n");
  EXPECT_EQ(catalog(), before);
}

// Items go only into the announcement board that a header line selected: not into a board
// of articles read before them or between the header line and them.
TEST_F(AnnouncementCaptureTest, ItemsWithoutTheirHeaderLineGoNowhere) {
  Screen game;
  game.board = "game.board";
  game.boardTitle = "Games";
  game.text = {"play"};
  game.sized();
  Screen later = game;
  later.number = 2;
  // The index expected in every case holds the two articles only; an item that strayed into the
  // game board would add a line.
  const std::string gameIndex = indexRec(false, 1, ' ', "95/03/07", "abc12345", 0, " Hello") +
                                indexRec(false, 2, ' ', "95/03/07", "abc12345", 0, " Hello");
  struct Case {
    const char* what;
    std::vector<std::string> headers;
    std::string log;
    std::string summary;
  } cases[] = {
      {"no header entries", {}, game.render() + item("ANNOUNCE", 1, "Notice", {"n"}) + later.render(),
       "2 basenotes included.\n"},
      {"no header line", {kHeader}, game.render() + item("NEWS", 1, "Notice", {"n"}) + later.render(),
       "2 basenotes included.\n"},
      {"an article after the header line", {kHeader},
       kHeader + "\r\n" + item("NEWS", 1, "One", {"1"}) + game.render() + item("NEWS", 2, "Two", {"2"}) +
           later.render(),
       "2 basenotes & 1 news included.\n"},
  };
  for (const Case& c : cases) {
    // A store of its own for each case makes board file numbers start at 001 again.
    TempDir fresh;
    for (const char* d : {"log", "usr", "tmp"}) fresh.makeDir(d);
    config.logDir = fresh.path() + "/log\\";
    config.announcementHeaders = c.headers;
    dir.write("one.log", c.log);
    CapturedConsole console;
    {
      NoteStore store(env, config);
      UserFile users(env, config);
      store.openCatalog();
      // The import is not expected to ask for a console through this function; if it does, the
      // test aborts.
      LogImporter importer(store, users, env, config, []() -> Console& { std::abort(); });
      std::string path = dir.file("one.log");
      importer.importLogFile(path);
    }
    EXPECT_EQ(summary(console.output()), c.summary) << c.what;
    // Where the log begins with the header line, the announcement board is created first and takes
    // 001, so the game board gets 002.
    const std::string gameFile = c.headers.empty() || c.log.find(kHeader) != 0 ? "001gabo" : "002gabo";
    EXPECT_EQ(fresh.read("log/" + gameFile + "i.kob"), gameIndex) << c.what;
  }
}

}  // namespace
}  // namespace kobs::testing
