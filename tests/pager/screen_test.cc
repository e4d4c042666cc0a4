// The full-screen pager as the user sees it: driven in a terminal emulator of a fixed size,
// the screen grid and its attributes compared with the page layout (header lines on lines
// 1 to H, body rows on H + 1 to L with the last one underlined, the scroll bar in column 80,
// the status right-aligned on line 1 in reversed red, the selected row reversed, the prompt
// on line L + 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/message_sink.h"
#include "pager/pager.h"
#include "pager_fixture.h"
#include "platform/signals.h"
#include "support/pass_through_env.h"
#include "support/vterm_screen.h"

namespace kobs {
namespace {

using testing::PagerDirs;
using testing::VtermScreen;

const std::string kThumb = "\xEF\xBE\x9B";  // the byte 0xDB as a UTF-8 screen shows it

class FixedClockEnv : public testing::PassThroughEnv {
 public:
  LocalTime localTime() override { return LocalTime{1986, 5, 1, 12, 34, 56, 4}; }
};

// One emulated screen with a pager on it. The page height is #lin's when `height` is given,
// else the screen's lines - 1.
class Screen : public PagerDirs {
 public:
  explicit Screen(int lines = 25, int columns = 80, int height = 0, bool clock = false) : vterm(lines, columns) {
    config.terminal = TerminalKind::kPc98;
    config.showClock = clock;
    if (height > 0) {
      config.pageHeight = height;
      config.pageHeightSet = true;
    }
    takeResize();  // a size change of an earlier test is no change of this screen
    scope = std::make_unique<ScopedConsole>(&vterm);
    console = std::make_unique<Console>(config, env);
    pager = std::make_unique<Pager>(*console, env, config);
  }

  // One page, answered by the next scripted key.
  int show(File& file, int32_t top, int32_t cursor, ViewFile& view, int headerLines, const std::string& prompt,
           const std::string& key = "x") {
    vterm.feed(key);
    return pager->showPage(file, top, cursor, view, headerLines, prompt, &redraw);
  }

  // The scroll bar, line by line from the first body row: 'T' thumb, '|' bar.
  std::string scrollBar(int headerLines, int height) {
    std::string bar;
    for (int line = headerLines + 1; line <= height; ++line) {
      std::string c = vterm.cell(line, 80);
      bar += c == kThumb ? "T" : c;
    }
    return bar;
  }

  FixedClockEnv env;
  VtermScreen vterm;
  std::unique_ptr<ScopedConsole> scope;
  std::unique_ptr<Console> console;
  std::unique_ptr<Pager> pager;
  bool redraw = true;
};

std::string padded(const std::string& s, size_t width = 79) { return s + std::string(width - s.size(), ' '); }

TEST(FullScreenPager, ArticlePageHasItsHeaderBodyScrollBarAndPrompt) {
  Screen s(25, 80, 23);
  ViewFile view;
  s.writeArticle(view, 40);
  auto file = s.open(view);
  EXPECT_EQ(s.show(*file, 0, -1, view, 4, "NOTES>> ", "j"), 'j');
  EXPECT_FALSE(s.redraw);

  std::vector<std::string> header = PagerDirs::articleHeader();
  for (int line = 1; line <= 4; ++line) {
    EXPECT_EQ(s.vterm.text(line), padded(header[line - 1], 80)) << line;
    EXPECT_EQ(s.vterm.underlined(line, 1), line == 4) << line;
    EXPECT_EQ(s.vterm.underlined(line, 80), line == 4) << line;
  }
  for (int row = 0; row < 19; ++row) {
    EXPECT_EQ(s.vterm.text(5 + row, 1, 79), padded("line " + std::to_string(row + 1))) << row;
    EXPECT_EQ(s.vterm.underlined(5 + row, 1), row == 18) << row;  // the window's last row
    EXPECT_FALSE(s.vterm.reversed(5 + row, 1));
  }
  // 40 body lines, 19 rows from top 0: thumb rows 19*0/40 = 0 to 19*18/40 = 8.
  EXPECT_EQ(s.scrollBar(4, 23), "TTTTTTTTT||||||||||");
  // The key is echoed right after the prompt, over the seven blanks that follow it.
  EXPECT_EQ(s.vterm.text(24), padded("NOTES>> j", 80));
  EXPECT_EQ(s.vterm.text(25), std::string(80, ' '));
}

TEST(FullScreenPager, ScrollBarThumbFollowsTheWindowToTheEnd) {
  Screen s(25, 80, 23);
  ViewFile view;
  s.writeArticle(view, 40);
  auto file = s.open(view);
  s.show(*file, 30, -1, view, 4, "NOTES>> ");
  // From 19*30/40 = 14; the window runs past the end, so the thumb is 19 rows long.
  EXPECT_EQ(s.scrollBar(4, 23), "||||||||||||||TTTTT");
  for (int row = 10; row < 19; ++row) EXPECT_EQ(s.vterm.text(5 + row, 1, 79), padded("~")) << row;
}

TEST(FullScreenPager, EmptyBodyFillsTheThumbAndShowsTildes) {
  Screen s(25, 80, 23);
  ViewFile view;
  s.writeArticle(view, 0);
  auto file = s.open(view);
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  EXPECT_EQ(s.scrollBar(4, 23), std::string(19, 'T'));
  for (int line = 5; line <= 23; ++line) EXPECT_EQ(s.vterm.text(line, 1, 79), padded("~"));
}

TEST(FullScreenPager, MovesOfLessThanAWindowScrollInsteadOfRepainting) {
  Screen s(25, 80, 23);
  ViewFile view;
  s.writeArticle(view, 100);
  auto file = s.open(view);
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  s.vterm.takeOutput();

  // Forward by 2: lines 5 to 23 scroll up; only the rows that came in are written.
  s.show(*file, 2, -1, view, 4, "NOTES>> ");
  std::string out = s.vterm.takeOutput();
  EXPECT_NE(out.find("\x1b[5;23r"), std::string::npos);
  EXPECT_EQ(out.find("line 10 "), std::string::npos);
  EXPECT_NE(out.find("line 21"), std::string::npos);
  for (int row = 0; row < 19; ++row) {
    EXPECT_EQ(s.vterm.text(5 + row, 1, 79), padded("line " + std::to_string(row + 3))) << row;
    EXPECT_EQ(s.vterm.underlined(5 + row, 5), row == 18) << row;
  }
  EXPECT_EQ(s.vterm.text(4), padded(PagerDirs::articleHeader()[3], 80));

  // Back by 1: down by one line, the new last row underlined.
  s.show(*file, 1, -1, view, 4, "NOTES>> ");
  out = s.vterm.takeOutput();
  EXPECT_EQ(out.find("line 10 "), std::string::npos);
  for (int row = 0; row < 19; ++row) {
    EXPECT_EQ(s.vterm.text(5 + row, 1, 79), padded("line " + std::to_string(row + 2))) << row;
    EXPECT_EQ(s.vterm.underlined(5 + row, 5), row == 18) << row;
  }

  // A page (18 lines) or more is repainted.
  s.show(*file, 20, -1, view, 4, "NOTES>> ");
  out = s.vterm.takeOutput();
  EXPECT_EQ(out.find("\x1b[5;23r"), std::string::npos);
  EXPECT_EQ(s.vterm.text(5, 1, 79), padded("line 21"));
  EXPECT_EQ(s.vterm.text(23, 1, 79), padded("line 39"));
}

TEST(FullScreenPager, StatusStandsRightAlignedInReversedRedAndGoesAgain) {
  Screen s(25, 80, 23);
  ViewFile view;
  s.writeArticle(view, 10);
  view.status = "no unread article";
  auto file = s.open(view);
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  const std::string header = padded(PagerDirs::articleHeader()[0], 80);
  // From column 80 - 17: it ends in column 79.
  EXPECT_EQ(s.vterm.text(1), header.substr(0, 62) + "no unread article" + header.substr(79));
  for (int column = 63; column <= 79; ++column) {
    EXPECT_TRUE(s.vterm.reversed(1, column)) << column;
    EXPECT_TRUE(s.vterm.red(1, column)) << column;
  }
  EXPECT_FALSE(s.vterm.reversed(1, 62));
  EXPECT_FALSE(s.vterm.reversed(1, 80));

  view.status.clear();
  s.show(*file, 1, -1, view, 4, "NOTES>> ");
  EXPECT_EQ(s.vterm.text(1), header);
  EXPECT_FALSE(s.vterm.reversed(1, 70));
}

TEST(FullScreenPager, MessagesOfTheLowerLayersStandOnLine1WithTheNextPage) {
  Screen s(25, 80, 23);
  KeptMessages kept;
  s.pager->keepMessages(&kept);
  ViewFile view;
  s.writeScreen(view, {"[ NOTES ]", " Notes-No Notes-name"}, PagerDirs::numberedLines(5, "     row "));
  auto file = s.open(view);
  kept.report("Can't open 'usr\\kob1.seq' file.\n");
  s.show(*file, 0, 0, view, 2, "BOARD>> ");
  std::string message = "Can't open 'usr\\kob1.seq' file.";
  int from = 80 - static_cast<int>(message.size());
  EXPECT_EQ(s.vterm.text(1, from, 79), message);
  EXPECT_TRUE(s.vterm.reversed(1, from));
  EXPECT_TRUE(kept.empty());
  // Shown once: the next page has line 1 as written.
  s.show(*file, 0, 1, view, 2, "BOARD>> ");
  EXPECT_EQ(s.vterm.text(1), padded("[ NOTES ]", 80));
}

TEST(FullScreenPager, SelectedRowIsReversedAndMovesWithTheCursor) {
  Screen s(25, 80, 23);
  ViewFile view;
  s.writeScreen(view, {"[ NOTES ]", " Notes-No Notes-name"}, PagerDirs::numberedLines(40, "     row "));
  auto file = s.open(view);
  s.show(*file, 0, 5, view, 2, "BOARD>> ");
  EXPECT_EQ(view.status, "     row 6          ");
  for (int column = 1; column <= 79; ++column) EXPECT_TRUE(s.vterm.reversed(8, column)) << column;
  EXPECT_FALSE(s.vterm.reversed(8, 80));
  EXPECT_FALSE(s.vterm.reversed(7, 1));
  // With a selection the thumb is one row: 21 * 5 / 40 = 2.
  EXPECT_EQ(s.scrollBar(2, 23), "||T||||||||||||||||||");
  EXPECT_TRUE(s.vterm.underlined(2, 1));

  s.show(*file, 0, 6, view, 2, "BOARD>> ");
  EXPECT_FALSE(s.vterm.reversed(8, 1));
  EXPECT_TRUE(s.vterm.reversed(9, 1));
  EXPECT_EQ(view.status, "     row 7          ");

  // A selection below the window's last row moves the window, not off the screen.
  s.show(*file, 0, 25, view, 2, "BOARD>> ");
  EXPECT_TRUE(s.vterm.reversed(23, 1));
  EXPECT_TRUE(s.vterm.underlined(23, 1));
  EXPECT_EQ(s.vterm.text(23, 1, 79), padded("     row 26"));
}

TEST(FullScreenPager, PageHeightFollowsTheTerminalAndARepaintFollowsAResize) {
  Screen s(25, 80);
  ViewFile view;
  s.writeArticle(view, 100);
  auto file = s.open(view);
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  EXPECT_EQ(s.pager->pageHeight(), 24);
  EXPECT_EQ(s.vterm.text(24, 1, 79), padded("line 20"));
  EXPECT_EQ(s.vterm.text(25, 1, 8), "NOTES>> ");

  s.vterm.resize(30, 100);
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  EXPECT_EQ(s.pager->pageHeight(), 29);
  EXPECT_EQ(s.vterm.text(29, 1, 79), padded("line 25"));
  EXPECT_TRUE(s.vterm.underlined(29, 1));
  EXPECT_EQ(s.scrollBar(4, 29).size(), 25u);
  EXPECT_EQ(s.vterm.text(30, 1, 8), "NOTES>> ");
  EXPECT_TRUE(s.vterm.diagnostics().empty());

  // Narrower than 80 columns: printed line by line, with a note why.
  s.vterm.resize(30, 60);
  s.vterm.takeOutput();
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  EXPECT_FALSE(s.console->fullScreen());
  EXPECT_NE(s.vterm.diagnostics().find("80 columns"), std::string::npos);
  std::string out = s.vterm.takeOutput();
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("line 25\n"), std::string::npos);
}

TEST(FullScreenPager, TallWindowHoldsEveryRowAndScrollsThem) {
  Screen s(70, 80);  // 65 body rows: more than the old window of 55
  ViewFile view;
  s.writeArticle(view, 200);
  auto file = s.open(view);
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  s.show(*file, 60, -1, view, 4, "NOTES>> ");
  for (int row = 0; row < 65; ++row) {
    EXPECT_EQ(s.vterm.text(5 + row, 1, 79), padded("line " + std::to_string(row + 61))) << row;
  }
  EXPECT_EQ(s.vterm.text(70, 1, 8), "NOTES>> ");
}

TEST(FullScreenPager, PageHeightLongerThanTheTerminalIsClamped) {
  Screen s(20, 80, 30);
  EXPECT_EQ(s.pager->pageHeight(), 19);
  EXPECT_NE(s.vterm.diagnostics().find("19 lines high"), std::string::npos);
  ViewFile view;
  s.writeArticle(view, 50);
  auto file = s.open(view);
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  EXPECT_EQ(s.vterm.text(19, 1, 79), padded("line 15"));
  EXPECT_EQ(s.vterm.text(20, 1, 8), "NOTES>> ");
}

TEST(FullScreenPager, WideRowsKeepTheScrollBarInColumn80) {
  Screen s(25, 80, 23);
  ViewFile view;
  // Kanji (wide), a circled digit (narrow on today's screens), half-width katakana.
  std::string row = "\x93\xfa\x96\x7b \x87\x40 \xb1\xb2 end";
  // A header line whose 80th byte is the lead byte of a double-byte character.
  std::string longHeader = std::string(79, 'h') + "\x93\xfa";
  s.writeScreen(view, {longHeader, "title", "", "---"}, {row, "plain"});
  auto file = s.open(view);
  s.show(*file, 0, -1, view, 4, "NOTES>> ");
  // 14 bytes of the row, then 65 blanks; the circled digit is followed by a blank of its own.
  EXPECT_EQ(s.vterm.text(5, 1, 79), "日本 ①  ｱｲ end" + std::string(65, ' '));
  EXPECT_EQ(s.vterm.cell(5, 80), kThumb);
  EXPECT_EQ(s.vterm.text(1), std::string(79, 'h') + " ");
}

TEST(FullScreenPager, ClockWaitsWithATimeoutAndStandsAtTheEndOfThePromptLine) {
  Screen s(25, 80, 23, true);
  s.vterm.setInteractive(true);
  s.vterm.holdKeysFor(3);
  ViewFile view;
  s.writeArticle(view, 5);
  auto file = s.open(view);
  EXPECT_EQ(s.show(*file, 0, -1, view, 4, "NOTES>> ", "q"), 'q');
  EXPECT_EQ(s.vterm.text(24, 56, 79), "Thu May 01 12:34:56 1986");
  EXPECT_EQ(s.vterm.text(24, 1, 9), "NOTES>> q");
  EXPECT_EQ(s.vterm.timedWaits(), 3);  // every wait without a key had a timeout
}

TEST(FullScreenPager, TypeAheadFromAKeyboardIsDroppedAsAWholeKey) {
  for (bool keyboard : {true, false}) {
    Screen s(25, 80, 23);
    s.vterm.setInteractive(keyboard);
    ViewFile view;
    s.writeArticle(view, 5);
    auto file = s.open(view);
    // Down arrow already waiting, then 'q'.
    EXPECT_EQ(s.show(*file, 0, -1, view, 4, "NOTES>> ", "\x1b[Bq"), keyboard ? 'q' : kKeyDown) << keyboard;
  }
}

}  // namespace
}  // namespace kobs
