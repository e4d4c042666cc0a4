// The summary line and the progress bar of the import.
#include "import/import_summary.h"

#include <gtest/gtest.h>

#include "import/progress_bar.h"
#include "support/fake_terminal.h"

namespace kobs {
namespace {

TEST(SummaryLine, PluralsAndSeparators) {
  struct Case {
    ImportCounts counts;
    const char* text;
  } cases[] = {
      {{}, "No message include.\n"},
      {{1, 2, 0, 0, 0}, "1 basenote & 2 responses included.\n"},
      {{0, 0, 0, 3, 0}, "3 announces included.\n"},
      {{0, 0, 0, 0, 2}, "2 news included.\n"},
      {{2, 1, 1, 1, 1}, "2 basenotes & 1 response & 1 mail & 1 announce & 1 news included.\n"},
      {{0, 0, 5, 0, 0}, "5 mails included.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(summaryLine(c.counts), c.text);
}

TEST(ProgressBar, DrawsDotsBacksUpAndMarksEachSeventyEighth) {
  testing::CapturedConsole console;
  ProgressBar bar(780);
  std::string expected = std::string(78, '.') + std::string(78, '\b');
  EXPECT_EQ(console.output(), expected);
  bar.update(9);   // 0 marks
  bar.update(10);  // 1
  bar.update(35);  // 3
  bar.update(20);  // never back
  EXPECT_EQ(console.output(), expected + "ooo");
  bar.update(5000);  // never beyond the bar
  EXPECT_EQ(bar.shown(), 78);
  EXPECT_EQ(console.output().size(), expected.size() + 78);
}

// The bar of a pipe, which has no size, fills at its end, and that reaches the screen too.
TEST(ProgressBar, FilledBarIsFlushed) {
  testing::CapturedConsole console;
  ProgressBar bar(0);
  bar.fill();
  ASSERT_FALSE(console.terminal().barMarksAtFlushes().empty());
  EXPECT_EQ(console.terminal().barMarksAtFlushes().back(), 78);
}

TEST(ProgressBar, LargeLogDoesNotWrap) {
  testing::CapturedConsole console;
  ProgressBar bar(uint64_t{4} << 30);  // 4 GiB: the product exceeds 32 bits
  bar.update(uint64_t{2} << 30);
  EXPECT_EQ(bar.shown(), 39);
}

TEST(ProgressBar, EmptyLogShowsOnlyTheEmptyBar) {
  testing::CapturedConsole console;
  ProgressBar bar(0);
  bar.update(0);
  EXPECT_EQ(bar.shown(), 0);
  EXPECT_EQ(console.output(), std::string(78, '.') + std::string(78, '\b'));
}

}  // namespace
}  // namespace kobs
