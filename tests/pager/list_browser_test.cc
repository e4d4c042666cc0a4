// The list browser: where the selection starts, how it moves, which row it reports, the
// jump to a typed number, the next unread row, the keys of each kind and the '@' hook.
// Driven on a full-screen console (the PC-98 sequences on a FakeTerminal) unless a case
// is about the line-by-line form.
#include "pager/list_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "pager/pager.h"
#include "pager_fixture.h"
#include "support/fake_terminal.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::PagerDirs;

// Board-list rows "%9d%c%s [ %s ]" for boards 1..count, '+' on those in `unread`.
std::vector<std::string> boardRows(int count, const std::vector<int>& unread = {}) {
  std::vector<std::string> rows;
  for (int n = 1; n <= count; ++n) {
    // The mark lands in column 9, right behind the nine-wide number, which is where listRowUnread
    // looks for it in a board row. Numbers count from 1 while row indexes count from 0, so board 3
    // is row 2.
    bool mark = std::find(unread.begin(), unread.end(), n) != unread.end();
    char row[80];
    std::snprintf(row, sizeof row, "%9d%cboard.%d [ title %d ]", n, mark ? '+' : ' ', n, n);
    rows.push_back(row);
  }
  return rows;
}

// Runs browseList over a list written to a real screen file, with the keys scripted up front. A
// script that runs out is answered as Ctrl-D, so a test that expects another key also proves that
// the script was long enough.
class Browser : public PagerDirs {
 public:
  explicit Browser(std::string keys, bool fullScreen = true) : captured(std::move(keys)) {
    // The terminal kind has to be set before the Console and the Pager are built, since both are
    // given the config in their constructors.
    config.terminal = fullScreen ? TerminalKind::kPc98 : TerminalKind::kDumb;
    console = std::make_unique<Console>(config, Env::host());
    pager = std::make_unique<Pager>(*console, Env::host(), config);
  }

  int browse(const std::vector<std::string>& rows, std::string_view prompt, int32_t start,
             const ListHooks& hooks = {}) {
    // Two header lines leave 21 of the 23 lines for rows; the window positions expected below
    // depend on that count. A failed assertion inside writeScreen returns only from writeScreen,
    // so the browser would still run after it.
    writeScreen(view, {"[ NOTES ]", " Notes-No Notes-name"}, rows);
    return browseList(*pager, view, prompt, start, &chosen, hooks);
  }

  // Declaration order matters: the pager is built on the console, and members are destroyed in
  // reverse, so the pager goes first and the captured terminal last.
  CapturedConsole captured;
  std::unique_ptr<Console> console;
  std::unique_ptr<Pager> pager;
  ViewFile view;
  // No row has the index -2, so a test that finds a row index here also knows that browseList
  // stored it.
  int32_t chosen = -2;
};

struct StartCase {
  const char* name;
  int items;
  // A list number as printed, counted from 1; 0 asks for no particular row. A number that is not
  // in the list falls back to the first row, as 99 does among 40.
  int32_t start;
  std::string keys;
  // The expected row index, counted from 0: start 31 gives 30 when no key moves the selection.
  int32_t chosen;
};

class ListStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ListStart, SelectionStartsOnTheRowAndStaysInTheWindow) {
  const StartCase& c = GetParam();
  Browser b(c.keys);
  EXPECT_EQ(b.browse(boardRows(c.items), kBoardPrompt, c.start), kKeyEnter);
  EXPECT_EQ(b.chosen, c.chosen);
  // The choice is reported twice, as an index and as the row's text in the status. Both must name
  // the same row, and boardRows numbers row i as i + 1.
  EXPECT_EQ(listRowNumber(b.view.status, ListKind::kBoard), c.chosen + 1);
}

// L = 23: the window has 21 rows, 0 to 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListStart,
    ::testing::Values(StartCase{"FirstRowForNoStart", 40, 0, "\r", 0},
                      StartCase{"FoundInTheWindow", 40, 5, "\r", 4},
                      StartCase{"LastRowOfTheFirstWindow", 40, 21, "\r", 20},
                      StartCase{"JustBelowTheFirstWindow", 40, 22, "\r", 21},
                      StartCase{"Item30ShowsItems10To30", 40, 31, "\r", 30},
                      StartCase{"LargerThanEveryNumber", 40, 99, "\r", 0},
                      StartCase{"DownOnTheLastItemStaysThere", 3, 3, "jj\r", 2},
                      StartCase{"DownScrollsTheWindow", 40, 21, "jj\r", 22},
                      StartCase{"EndThenUp", 40, 0, "Gk\r", 38},
                      StartCase{"PageForwardAndBack", 40, 0, "  \b\r", 8},
                      StartCase{"PageKeysAndHome", 40, 0, "\x1b[6~\x1b[H\r", 0}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Start 31 is row 30. To place it on the last of 21 window rows the window must begin at row 30 -
// 20 = 10, which is printed as board 11.
TEST(ListBrowser, WindowOfTheFoundItemShowsItems10To30WithTheSelectionOnTheLastRow) {
  Browser b("\r");
  b.browse(boardRows(40), kBoardPrompt, 31);
  const std::string& out = b.captured.output();
  // Rows are painted from line 3; the selection is painted on line 23 (row 20).
  EXPECT_NE(out.find("\x1b[3;1H\x1b[0;1;37m       11 board.11"), std::string::npos);
  EXPECT_NE(out.find("\x1b[23;1H\x1b[0;1;7;4;37m       31 board.31"), std::string::npos);
}

// The selection starts on row 9, below the only unread row, so the search has to wrap past the end
// to reach row 2. The first press only moves there; the second finds the selection already on an
// unread row and leaves.
TEST(ListBrowser, NextUnreadMovesTheSelectionRoundAndASecondPressChoosesIt) {
  Browser b("ll");
  EXPECT_EQ(b.browse(boardRows(30, {3}), kBoardPrompt, 10), 'l');
  EXPECT_EQ(b.chosen, 2);
  // The status keeps just the first 20 characters of the row, so the title is cut off after the
  // bracket.
  EXPECT_EQ(b.view.status, "        3+board.3 [ ");
}

// Row 24 lies below the first window of 21 rows, so the search must cover the whole list and not
// just the rows shown.
TEST(ListBrowser, NextUnreadOnALineByLineTerminalChoosesAtOnce) {
  Browser b("l", false);
  EXPECT_EQ(b.browse(boardRows(30, {25}), kBoardPrompt, 0), 'l');
  EXPECT_EQ(b.chosen, 24);
  EXPECT_EQ(listRowNumber(b.view.status, ListKind::kBoard), 25);
}

// The first key is swallowed without leaving the list, and it is the following q that answers.
TEST(ListBrowser, NoUnreadRowMeansLDoesNothing) {
  Browser b("lq");
  EXPECT_EQ(b.browse(boardRows(5), kBoardPrompt, 0), 'q');
  EXPECT_EQ(b.view.status, "");
}

// The digit that opens the prompt is also the first digit of the number. One Enter both ends the
// input and chooses the row; the script holds no second one.
TEST(ListBrowser, TypedNumberSelectsItsRow) {
  Browser b("7\r");
  EXPECT_EQ(b.browse(boardRows(10), kBoardPrompt, 0), kKeyEnter);
  EXPECT_EQ(b.chosen, 6);
  // What was typed follows the 20 characters kept from the row, so the last 7 here is the input
  // and not part of the title.
  EXPECT_EQ(b.view.status, "        7 board.7 [ 7");
  EXPECT_NE(b.captured.output().find("Number:"), std::string::npos);
}

// No row is numbered 77, so its Enter chooses nothing and the list stays open. The 3 then opens
// the prompt again and its Enter answers, which leaves the q unused.
TEST(ListBrowser, TypedNumberNotListedGoesOnBrowsing) {
  Browser b("77\r3\rq");
  EXPECT_EQ(b.browse(boardRows(10), kBoardPrompt, 0), kKeyEnter);
  EXPECT_EQ(b.chosen, 2);
}

// Only the part before the slash picks the row, here number 12 on row 1. The whole input, slash
// included, is appended to the row's first 20 characters for the caller to read.
TEST(ListBrowser, BaseNoteKeepsWhatWasTypedBehindTheRow) {
  Browser b("b12/3\r");
  std::vector<std::string> rows = {"    00011 86/05/01 KOB00001  3 first", "    00012 86/05/02 KOB00002  1 next"};
  EXPECT_EQ(b.browse(rows, kIndexPrompt, 0), kKeyEnter);
  EXPECT_EQ(b.chosen, 1);
  EXPECT_EQ(b.view.status, "    00012 86/05/02 K12/3");
  EXPECT_NE(b.captured.output().find("BaseNote:"), std::string::npos);
}

// Both rows show 00012, so looking the number up again would find row 0. The index is what tells
// them apart.
TEST(ListBrowser, ChosenRowIsReportedWhateverTheNumberShown) {
  // An archive note shows its number modulo 10000, like the note it was moved from.
  Browser b("j\r");
  std::vector<std::string> rows = {"    00012 86/05/01 KOB00001  3 moved away", "    00012 86/05/02 KOB00002  1 new one"};
  EXPECT_EQ(b.browse(rows, kIndexPrompt, 0), kKeyEnter);
  EXPECT_EQ(b.chosen, 1);
}

struct KindKeyCase {
  const char* name;
  // The prompt alone tells browseList which kind of list it shows; the rows are board rows in
  // every case.
  std::string_view prompt;
  // Keys before the last are ones the kind must ignore or merely move on; only the final outcome
  // is compared with the expected key.
  std::string keys;
  int key;
  // Upload lists keep the selected row in the status even when left with q, unlike the other
  // kinds.
  bool keepsStatus;
};

class ListKindKeys : public ::testing::TestWithParam<KindKeyCase> {};

TEST_P(ListKindKeys, LeavesOnItsKeysAndIgnoresTheOthers) {
  const KindKeyCase& c = GetParam();
  Browser b(c.keys);
  EXPECT_EQ(b.browse(boardRows(12), c.prompt, 0), c.key);
  EXPECT_EQ(b.view.status.empty(), !c.keepsStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListKindKeys,
    ::testing::Values(KindKeyCase{"IndexWrites", kIndexPrompt, "Dw", 'w', false},
                      KindKeyCase{"BoardIgnoresW", kBoardPrompt, "WDeq", 'q', false},
                      KindKeyCase{"UploadDeletesAndKeepsStatus", kUploadPrompt, "wD", 'D', true},
                      KindKeyCase{"UploadQuitKeepsStatus", kUploadPrompt, "q", 'q', true},
                      KindKeyCase{"ResponseIndexIgnoresDigits", kResponseIndexPrompt, "5bz", 'z', false},
                      KindKeyCase{"BackslashIsEscape", kBoardPrompt, "\\", kKeyEscape, false},
                      KindKeyCase{"EscapeClearsStatus", kIndexPrompt, "\x1b", kKeyEscape, false},
                      KindKeyCase{"EndOfInputLeavesAsCtrlD", kBoardPrompt, "j", kKeyCtrlD, false}),
    [](const ::testing::TestParamInfo<KindKeyCase>& info) { return std::string(info.param.name); });

// The hook only counts its calls and paints nothing, so the second clearing of the screen must
// come from the browser itself. Where the key is not offered, the single clear is the first
// painting.
TEST(ListBrowser, AtKeyRunsTheUploadListInBoardAndIndexOnly) {
  for (std::string_view prompt : {kBoardPrompt, kIndexPrompt, kResponseIndexPrompt, kUploadPrompt}) {
    Browser b("@q");
    int calls = 0;
    ListHooks hooks;
    hooks.uploadList = [&] { ++calls; };
    b.browse(boardRows(3), prompt, 0, hooks);
    bool offered = prompt == kBoardPrompt || prompt == kIndexPrompt;
    EXPECT_EQ(calls, offered ? 1 : 0) << prompt;
    // After the upload list the list is painted afresh: the screen is cleared twice.
    const std::string& out = b.captured.output();
    size_t clears = 0;
    for (size_t at = out.find("\x1b[2J"); at != std::string::npos; at = out.find("\x1b[2J", at + 1)) ++clears;
    EXPECT_EQ(clears, offered ? 2u : 1u) << prompt;
  }
}

// The first q closes the help page and returns to the list; the second leaves the list.
TEST(ListBrowser, HelpKeyShowsTheKindsHelpFile) {
  Browser b("?qq");
  b.dir.write("usr/kobreidx.hlp", "response index help\r\n\r\nj k move\r\n");
  b.browse(boardRows(3), kResponseIndexPrompt, 0);
  EXPECT_NE(b.captured.output().find("response index help"), std::string::npos);
  EXPECT_NE(b.captured.output().find("HELP>> "), std::string::npos);
}

// Calls browseList directly, because browse() would first create the screen file. The answer 0
// stands for no key, and the old status must not survive to be taken for a chosen row.
TEST(ListBrowser, MissingListFileAnswersZero) {
  Browser b("q");
  b.view.name = "missing.tmp";
  b.view.status = "old";
  EXPECT_EQ(browseList(*b.pager, b.view, kBoardPrompt, 0), 0);
  EXPECT_EQ(b.view.status, "");
}

// The mark is in column 9 for board rows but in column 3 for response rows, behind a three-digit
// number. A number too large for 32 bits stops at 2147483647, and a row without digits gives 0.
TEST(ListRowFields, NumbersAndMarksStandInTheKindsColumns) {
  EXPECT_EQ(listRowNumber("        7+board", ListKind::kBoard), 7);
  EXPECT_EQ(listRowNumber("    00123 86/05/01", ListKind::kIndex), 123);
  EXPECT_EQ(listRowNumber("012+KOB00001", ListKind::kResponse), 12);
  EXPECT_EQ(listRowNumber("    9999999999999", ListKind::kUpload), 2147483647);
  EXPECT_EQ(listRowNumber("abc", ListKind::kBoard), 0);
  EXPECT_TRUE(listRowUnread("        7+board", ListKind::kBoard));
  EXPECT_FALSE(listRowUnread("        7 board", ListKind::kBoard));
  EXPECT_TRUE(listRowUnread("012+KOB00001", ListKind::kResponse));
  EXPECT_EQ(listKindOf("RESP_INDEX>> "), ListKind::kResponse);
  EXPECT_EQ(listKindOf("UPLOAD>> "), ListKind::kUpload);
}

}  // namespace
}  // namespace kobs
