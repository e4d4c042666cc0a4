// Numbers read off the service's screen lines: white space and one sign before the digits,
// the first non-digit ends them, nothing is read outside the line, and a run of digits
// too long for 32 bits saturates.
#include "import/log_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kobs {
namespace {

TEST(NumberAt, Cases) {
  struct Case {
    std::string line;
    size_t pos;
    int32_t value;
  } cases[] = {
      {"Bytes: 591  Date", 7, 591},
      {"Bytes:   12x", 6, 12},
      {"\t\r\n 7", 0, 7},
      {"-5pm", 0, -5},
      {"+8", 0, 8},
      {"- 3", 0, 0},            // a sign must stand right before its digits
      {"x12", 0, 0},
      {"12", 2, 0},             // at the end of the line
      {"12", 40, 0},            // beyond it
      {"\x82\x4f", 0, 0},       // no digit of another character set
      {"2147483647", 0, INT32_MAX},
      {"2147483648", 0, INT32_MAX},
      {"99999999999999999999999", 0, INT32_MAX},
      {"-2147483648", 0, INT32_MIN},
      {"-99999999999999999999999", 0, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(numberAt(c.line, c.pos), c.value) << c.line << " at " << c.pos;
}

// The short way reads what the long way reads, for every text of up to four bytes of the
// kinds a date or time holds (digits, blanks, signs, separators, letters) at every place.
TEST(ShortNumberAt, ReadsWhatNumberAtReads) {
  const std::string bytes = "09 -+/:pZ\t";
  std::string text;
  for (size_t length = 0; length <= 4; ++length) {
    size_t combinations = 1;
    for (size_t k = 0; k < length; ++k) combinations *= bytes.size();
    for (size_t c = 0; c < combinations; ++c) {
      text.clear();
      for (size_t k = 0, rest = c; k < length; ++k, rest /= bytes.size()) text += bytes[rest % bytes.size()];
      for (size_t pos = 0; pos <= length + 1; ++pos) {
        ASSERT_EQ(shortNumberAt(text, pos), numberAt(text, pos)) << "'" << text << "' at " << pos;
      }
    }
  }
}

TEST(NextDigit, FindsTheFirstDigitAtOrBehindThePosition) {
  EXPECT_EQ(nextDigit("Date: 6:07am", 0), 6u);
  EXPECT_EQ(nextDigit("Date: 6:07am", 7), 8u);
  EXPECT_EQ(nextDigit("Date: 6:07am", 10), std::string_view::npos);
  EXPECT_EQ(nextDigit("12", 5), std::string_view::npos);
}

}  // namespace
}  // namespace kobs
