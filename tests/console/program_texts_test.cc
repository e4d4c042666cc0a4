// The fixed texts that several layers print.
#include "console/program_texts.h"

#include <string>

#include <gtest/gtest.h>

#include "support/fake_terminal.h"
#include "support/program_texts_expected.h"

namespace kobs {
namespace {

TEST(ProgramTexts, Closing) {
  testing::CapturedConsole out;
  showClosing();
  EXPECT_EQ(out.output(), testing::expectedClosing());
}

TEST(ProgramTexts, BannerLayout) {
  testing::CapturedConsole out;
  showBanner();
  std::string b = out.output();
  // Empty line, 25-character slogan of spaced capitals, empty line, five rows of the
  // drawing, the version line, the viewer line, an empty line.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = b.find('\n', start)) != std::string::npos; start = nl + 1) lines.push_back(b.substr(start, nl - start));
  EXPECT_EQ(start, b.size());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "");
  ASSERT_EQ(lines[1].size(), 25u);
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(lines[1][i] == ' ', i % 2 == 1) << i;
  EXPECT_EQ(lines[2], "");
  for (int i = 3; i < 8; ++i) EXPECT_EQ(lines[i].find_first_not_of("@ "), std::string::npos) << lines[i];
  EXPECT_EQ(lines[8], "==< Kob Reader ver0.70 >==");
  EXPECT_EQ(lines[9], "    ASCII-NET LOG VIEWER");
  EXPECT_EQ(lines[10], "");
}

}  // namespace
}  // namespace kobs
