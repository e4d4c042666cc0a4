// The line-by-line pager: transcripts of the article menu, the text viewer and each list
// kind from scripted keys on a pipe, byte for byte. Expected pages are built from the
// printing rules: an empty line, the header lines (on the first page, or with a
// selection), R = L - H body rows (empty ones past the end), "-- more %d/%d ", the status
// as "[ %s ] ", "-- ", the prompt and the echoed key with a line end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/message_sink.h"
#include "pager/list_browser.h"
#include "pager/pager.h"
#include "pager_fixture.h"
#include "support/fake_terminal.h"
#include "text/sjis.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::PagerDirs;

class DumbPager : public PagerDirs {
 public:
  explicit DumbPager(std::string keys) : captured(std::move(keys)) {
    config.terminal = TerminalKind::kDumb;
    console = std::make_unique<Console>(config, Env::host());
    pager = std::make_unique<Pager>(*console, Env::host(), config);
  }
  const std::string& output() const { return captured.output(); }

  CapturedConsole captured;
  std::unique_ptr<Console> console;
  std::unique_ptr<Pager> pager;
};

struct Page {
  std::vector<std::string> header;  // printed header lines (none after the first page)
  std::vector<std::string> rows;    // printed body rows, trimmed
  int rowCount;                     // R
  int shown;                        // the count "-- more" gives; -1: no "-- more"
  int total;
  std::string status;               // "[ %s ] " when not empty
  std::string prompt;
  std::string echo;
};

std::string printed(const Page& p) {
  std::string s = "\n";
  for (const std::string& line : p.header) s += line + "\n";
  for (int i = 0; i < p.rowCount; ++i) s += (i < static_cast<int>(p.rows.size()) ? p.rows[i] : "") + "\n";
  if (p.shown >= 0) s += "-- more " + std::to_string(p.shown) + "/" + std::to_string(p.total) + " ";
  if (!p.status.empty()) s += "[ " + p.status + " ] ";
  if (p.shown >= 0) s += "-- ";
  return s + p.prompt + p.echo + "\n";
}

std::vector<std::string> lines(int from, int to, const std::string& prefix = "line ") {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

TEST(LineByLinePager, ArticleMenuPagesForward18AndBack28AtPageHeight23) {
  DumbPager d("  \bq");
  ViewFile view;
  d.writeArticle(view, 100);
  EXPECT_EQ(d.pager->notesMenu(view), 'q');
  std::vector<std::string> header = PagerDirs::articleHeader();
  EXPECT_EQ(d.output(), printed({header, lines(1, 19), 19, 19, 100, "", "NOTES>> ", " "}) +
                            printed({{}, lines(19, 37), 19, 37, 100, "", "NOTES>> ", " "}) +
                            printed({{}, lines(37, 55), 19, 55, 100, "", "NOTES>> ", "^H"}) +
                            printed({{}, lines(9, 27), 19, 27, 100, "", "NOTES>> ", "q"}));
}

TEST(LineByLinePager, ArticleThatFitsOneWindowLeavesOnBlankAndOnBackspace) {
  for (std::string key : {" ", "l", "\b"}) {
    DumbPager d(key);
    ViewFile view;
    d.writeArticle(view, 5);
    EXPECT_EQ(d.pager->notesMenu(view), key[0]);
    std::string echo = key == "\b" ? "^H" : key;
    EXPECT_EQ(d.output(), printed({PagerDirs::articleHeader(), lines(1, 5), 19, -1, 5, "", "NOTES>> ", echo}));
  }
}

TEST(LineByLinePager, NoUnreadArticleLeavesOnTheFirstPressAndIsShownWithThePage) {
  DumbPager d("l");
  ViewFile view;
  d.writeArticle(view, 40);
  view.status = "no unread article";
  EXPECT_EQ(d.pager->notesMenu(view), 'l');
  EXPECT_EQ(d.output(), printed({PagerDirs::articleHeader(), lines(1, 19), 19, 19, 40, "no unread article",
                                 "NOTES>> ", "l"}));
}

TEST(LineByLinePager, MessageAloneOnlyAboutThePagePrintedLast) {
  DumbPager d("abc");
  ViewFile view;
  d.writeArticle(view, 3);
  auto file = d.open(view);
  bool redraw = true;
  // A message on an article not printed yet: the article first.
  view.status = "[ find author ]";
  d.pager->showPage(*file, 0, -1, view, 4, "NOTES>> ", &redraw);
  Page first{PagerDirs::articleHeader(), lines(1, 3), 19, -1, 3, "[ find author ]", "NOTES>> ", "a"};
  EXPECT_EQ(d.output(), printed(first));
  // The same page again with a message: the message alone.
  d.captured.terminal().clearOutput();
  view.status = "can't write";
  d.pager->showPage(*file, 0, -1, view, 4, "NOTES>> ", &redraw);
  EXPECT_EQ(d.output(), "[ can't write ] NOTES>> b\n");
  // The same name written anew is another page.
  d.captured.terminal().clearOutput();
  file.reset();
  d.writeArticle(view, 3);
  file = d.open(view);
  view.status = "last article";
  d.pager->showPage(*file, 0, -1, view, 4, "NOTES>> ", &redraw);
  first.status = "last article";
  first.echo = "c";
  EXPECT_EQ(d.output(), printed(first));
  // Another article written under the same name by a writer that knows nothing of
  // revisions: its header tells it apart.
  d.captured.terminal().clearOutput();
  std::vector<std::string> other = PagerDirs::articleHeader();
  other[0] = "#13 board.test  86/05/02 12:00  KOB00002";
  d.dir.write("tmp/" + view.name, other[0] + "\r\n" + other[1] + "\r\n\r\n" + other[3] + "\r\n" +
                                       "line 1" + std::string(73, ' ') + "\r\n");
  view.lineCount = 5;
  d.captured.terminal().feed("d");
  d.pager->showPage(*file, 0, -1, view, 4, "NOTES>> ", &redraw);
  EXPECT_EQ(d.output(), printed({other, lines(1, 1), 19, -1, 1, "last article", "NOTES>> ", "d"}));
}

TEST(LineByLinePager, ArrowAndPageKeysAreDecodedWithoutTheShiftTranslation) {
  // Down arrow, Page Down, End, Home; then Escape '>' stays Escape (and '>' a key of its own).
  DumbPager d("\x1b[B\x1b[6~\x1b[F\x1b[H\x1b>");
  d.config.translateKeys = true;
  Console console(d.config, Env::host());
  Pager pager(console, Env::host(), d.config);
  ViewFile view;
  d.writeArticle(view, 3);
  auto file = d.open(view);
  bool redraw = true;
  std::vector<int> keys;
  for (int i = 0; i < 6; ++i) keys.push_back(pager.showPage(*file, 0, -1, view, 4, "NOTES>> ", &redraw));
  EXPECT_EQ(keys, (std::vector<int>{kKeyDown, ' ', 'G', 'g', kKeyEscape, '>'}));
}

TEST(LineByLinePager, TextViewerShowsAFileAndItsHelpButNoHelpInsideHelp) {
  DumbPager d("??qq");
  d.dir.write("usr/kobprint.hlp", "viewer help\r\nkeys\r\n");
  d.dir.write("profile.txt", "KOB00001\r\nprofile\r\nsecond line");
  d.pager->viewTextFile(d.dir.prefix() + "profile.txt", "PROFILE>> ");
  // Two header lines, then the body; the last line has no line feed and is shown.
  std::string profile = printed({{"KOB00001", "profile"}, {"second line"}, 21, -1, 1, "", "PROFILE>> ", "?"});
  std::string help = printed({{"viewer help", "keys"}, {}, 21, -1, 0, "", "HELP>> ", "?"}) +
                     printed({{"viewer help", "keys"}, {}, 21, -1, 0, "", "HELP>> ", "q"});
  EXPECT_EQ(d.output(), profile + help + printed({{"KOB00001", "profile"}, {"second line"}, 21, -1, 1, "",
                                                  "PROFILE>> ", "q"}));
  // The viewer's screen files are gone.
  EXPECT_FALSE(d.dir.exists("tmp/kobs0000.tmp"));
  EXPECT_FALSE(d.dir.exists("tmp/kobs0001.tmp"));
}

TEST(LineByLinePager, ArticleMenuWithoutItsScreenFileLeavesTheArticleLevel) {
  DumbPager d(" ");
  ViewFile view;
  view.name = "kobs0000.tmp";
  EXPECT_EQ(d.pager->notesMenu(view), kKeyScreenFileLost);
  EXPECT_EQ(kKeyScreenFileLost, kKeyEscape);  // the command that goes back to the board list
  EXPECT_EQ(d.output(), "\nCan't open '" + d.config.tempDir + "kobs0000.tmp' file.\n");

  // With the messages kept, the next page shows it.
  d.captured.terminal().clearOutput();
  KeptMessages kept;
  d.pager->keepMessages(&kept);
  EXPECT_EQ(d.pager->notesMenu(view), kKeyScreenFileLost);
  EXPECT_EQ(d.output(), "");
  EXPECT_EQ(kept.last(), "Can't open '" + d.config.tempDir + "kobs0000.tmp' file.");
}

TEST(LineByLinePager, EndOfInputEndsTheArticleMenuAsCtrlD) {
  DumbPager d("j");
  ViewFile view;
  d.writeArticle(view, 30);
  EXPECT_EQ(d.pager->notesMenu(view), kKeyCtrlD);
}

TEST(LineByLinePager, NoControlByteOfAScreenFileReachesTheTerminal) {
  // A screen file of any bytes (a damaged or foreign file): only line ends and the
  // pager's own text go out.
  std::string junk;
  uint32_t seed = 12345;
  for (int i = 0; i < 81 * 40; ++i) {
    seed = seed * 1103515245 + 12345;
    junk.push_back(static_cast<char>((seed >> 16) & 0xFF));
  }
  for (bool fullScreen : {false, true}) {
    DumbPager d("jjjq");
    d.config.terminal = fullScreen ? TerminalKind::kPc98 : TerminalKind::kDumb;
    Console console(d.config, Env::host());
    Pager pager(console, Env::host(), d.config);
    ViewFile view;
    view.name = "kobs0000.tmp";
    view.lineCount = 44;
    d.dir.write("tmp/kobs0000.tmp", junk);
    EXPECT_EQ(pager.notesMenu(view), 'q');
    std::string out = d.output();
    // Take out the console's own sequences, then look at what is left.
    for (size_t at = out.find('\x1b'); at != std::string::npos; at = out.find('\x1b')) {
      size_t end = at + 1;
      if (end < out.size() && out[end] == '[') {
        ++end;
        while (end < out.size() && !((out[end] >= 'A' && out[end] <= 'Z') || (out[end] >= 'a' && out[end] <= 'z'))) ++end;
      }
      out.erase(at, end + 1 - at);
    }
    for (char c : out) {
      unsigned char u = static_cast<unsigned char>(c);
      // A tab is left to a line-by-line terminal; on a full screen it is a blank.
      EXPECT_TRUE(u >= 0x20 || c == '\n' || (c == '\t' && !fullScreen)) << fullScreen << " byte " << int(u);
    }
  }
}

TEST(LineByLinePager, MessagesOfTheLowerLayersArePrintedBeforeThePage) {
  DumbPager d("q");
  KeptMessages kept;
  d.pager->keepMessages(&kept);
  kept.report("Can't open 'a' file.\n");
  kept.report("Can't open 'b' file.\n");
  ViewFile view;
  d.writeArticle(view, 2);
  EXPECT_EQ(d.pager->notesMenu(view), 'q');
  EXPECT_EQ(d.output(), "Can't open 'a' file.\nCan't open 'b' file.\n" +
                            printed({PagerDirs::articleHeader(), lines(1, 2), 19, -1, 2, "", "NOTES>> ", "q"}));
}

TEST(LineByLinePager, MissingTextFileShowsNothing) {
  DumbPager d("q");
  d.pager->viewTextFile(d.dir.prefix() + "none.txt", "PROFILE>> ");
  EXPECT_EQ(d.output(), "");
}

// Each list kind: the selection marked "---->" over the row's first five characters.
struct ListCase {
  const char* name;
  std::string prompt;
  std::vector<std::string> rows;
  std::string keys;
  int key;                 // answered
  std::string status;      // left in the view
  std::vector<int> cursors;  // the row selected on each page printed
};

class LineByLineList : public ::testing::TestWithParam<ListCase> {};

TEST_P(LineByLineList, PrintsEachPageWithItsSelection) {
  const ListCase& c = GetParam();
  DumbPager d(c.keys);
  ViewFile view;
  d.writeScreen(view, {"head one", "head two"}, c.rows);
  EXPECT_EQ(browseList(*d.pager, view, c.prompt, 0), c.key);
  EXPECT_EQ(view.status, c.status);
  std::string expected;
  for (size_t page = 0; page < c.cursors.size(); ++page) {
    std::vector<std::string> rows = c.rows;
    std::string& selected = rows[static_cast<size_t>(c.cursors[page])];
    selected.resize(std::max<size_t>(selected.size(), 5), ' ');
    selected.replace(0, 5, "---->");
    for (std::string& r : rows) r = trimmed(r);
    std::string key = c.keys.substr(page, 1);
    if (key == "\r") key = "^M";
    expected += printed({{"head one", "head two"}, rows, 21, -1, 0, "", c.prompt, key});
  }
  EXPECT_EQ(d.output(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LineByLineList,
    ::testing::Values(
        ListCase{"Board", "BOARD>> ", {"        1 board.one [ one ]", "        2+board.two [ two ]"}, "j\r", kKeyEnter,
                 "        2+board.two ", {0, 1}},
        ListCase{"Index", "INDEX>> ", {"    00012 86/05/01 KOB00001  3 first", "    00013+86/05/02 KOB00002  0 next"},
                 "l", 'l', "    00013+86/05/02 K", {0}},
        ListCase{"ResponseIndex", "RESP_INDEX>> ", {"000 KOB00001 first", "001+KOB00002 reply"}, "jq", 'q', "",
                 {0, 1}},
        ListCase{"Upload", "UPLOAD>> ", {"    00001 R board.one 12", "    00002 M KOB00002"}, "jq", 'q',
                 "    00002 M KOB00002", {0, 1}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kobs
