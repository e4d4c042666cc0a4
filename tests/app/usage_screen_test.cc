// The usage screen's bytes and the exit status it stands for.
#include "app/usage_screen.h"

#include <gtest/gtest.h>

#include "support/fake_terminal.h"
#include "support/program_texts_expected.h"

namespace kobs {
namespace {

TEST(UsageScreen, TextAndStatus) {
  testing::CapturedConsole out;
  EXPECT_EQ(showUsage(), 1);
  EXPECT_EQ(out.output(), testing::expectedUsage());
}

}  // namespace
}  // namespace kobs
