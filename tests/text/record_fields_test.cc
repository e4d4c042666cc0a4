// The field writers of the fixed-length records: every writer appends exactly its width,
// and cutting, alignment and zero bytes behave as the record layouts need.
#include "text/record_fields.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace kobs {
namespace {

TEST(RecordFields, TextFieldsAreCutAndAlignedToTheirWidth) {
  using namespace std::string_literals;
  struct Case { std::string text; size_t width; std::string left, right; } cases[] = {
      {"ab", 5, "ab   ", "   ab"},
      {"abcdefg", 5, "abcde", "abcde"},
      {"", 3, "   ", "   "},
      {"abc", 3, "abc", "abc"},
      // A zero byte ends the text of a left-aligned field, as in a C string.
      {"ab\0cd"s, 5, "ab   ", "ab\0cd"s},
  };
  for (const Case& c : cases) {
    std::string left = "|", right = "|";
    putLeft(left, c.text, c.width);
    putRight(right, c.text, c.width);
    EXPECT_EQ(left, "|" + c.left) << c.text;
    EXPECT_EQ(right, "|" + c.right) << c.text;
  }
}

TEST(RecordFields, NumbersAreZeroPadded) {
  std::string out = "#";
  putNumber(out, 42, 6);
  putNumber(out, 0, 3);
  putNumber(out, 9999999999LL, 10);
  putNumber(out, 123456789012LL, 12);
  EXPECT_EQ(out, "#000042000" "9999999999" "123456789012");
  // As "%0*lld" writes them: a value wider than its field whole, a negative one signed.
  for (int64_t v : {int64_t{0}, int64_t{7}, int64_t{1234567}, INT64_MAX, int64_t{-5}, INT64_MIN}) {
    for (int width : {0, 1, 6, 12, 25}) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
      std::string got;
      putNumber(got, v, width);
      EXPECT_EQ(got, buf) << v << " " << width;
    }
  }
}

TEST(RecordFields, PaddedTextIsKeptWholeAndBlankFilled) {
  using namespace std::string_literals;
  std::string out = "|";
  putPadded(out, "ab\0c"s, 6);
  putPadded(out, "xyz", 3);
  EXPECT_EQ(out, "|ab\0c  xyz"s);
}

}  // namespace
}  // namespace kobs
