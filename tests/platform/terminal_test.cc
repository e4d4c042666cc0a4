// The console's printf-style formatting: a text of any length comes out whole, whether it
// fits the short buffer most lines are formatted in or not.
#include <string>

#include <gtest/gtest.h>

#include "platform/terminal.h"
#include "support/fake_terminal.h"

namespace kobs {
namespace {

TEST(ConsoleFormatting, TextsOfEveryLengthComeOutWhole) {
  // Around the edge of the short buffer (256 bytes with its terminating null), and far past it.
  for (size_t n : {0u, 1u, 15u, 16u, 254u, 255u, 256u, 257u, 5000u}) {
    const std::string body(n, 'x');
    const std::string expected = "[" + body + "]\n";
    EXPECT_EQ(formatText("[%s]\n", body.c_str()), expected) << n;
    testing::CapturedConsole console;
    consolePrintf("[%s]%c", body.c_str(), '\n');
    EXPECT_EQ(console.output(), expected) << n;
  }
  EXPECT_EQ(formatText("%s", ""), "");
  EXPECT_EQ(formatText("%d %s%s", 12, "basenote", "s"), "12 basenotes");
}

}  // namespace
}  // namespace kobs
