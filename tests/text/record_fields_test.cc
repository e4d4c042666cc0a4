// The field writers of the fixed-length records: every writer appends exactly its width,
// and cutting, alignment and zero bytes behave as the record layouts need.
#include "text/record_fields.h"

#include <algorithm>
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

TEST(RecordFields, FieldsWrittenInPlaceMatchTheAppendedOnes) {
  using namespace std::string_literals;
  // Digits in place: exactly the width, as "%0*llu" writes a value that fits it.
  uint64_t limit = 1;
  for (size_t width = 1; width <= 12; ++width) {
    limit *= 10;
    // Values of every length up to the width: zeros fill the columns before the digits.
    for (uint64_t v : {uint64_t{0}, uint64_t{7}, uint64_t{10}, uint64_t{99}, uint64_t{100}, limit / 10, limit / 3,
                       limit - 1}) {
      if (v >= limit) continue;
      char want[32];
      std::snprintf(want, sizeof want, "%0*llu", static_cast<int>(width), static_cast<unsigned long long>(v));
      std::string got(width + 2, '|');
      putDigitsAt(&got[1], v, width);
      EXPECT_EQ(got, "|" + std::string(want) + "|") << v << " " << width;
    }
  }
  for (const std::string& text : {"ab"s, "abcdefg"s, ""s, "ab\0cd"s}) {
    std::string left, right, leftAt(5, ' '), rightAt(5, ' ');
    putLeft(left, text, 5);
    putRight(right, text, 5);
    putLeftAt(leftAt.data(), text, 5);
    putRightAt(rightAt.data(), text, 5);
    EXPECT_EQ(leftAt, left) << text;
    EXPECT_EQ(rightAt, right) << text;
  }
  // Texts of every length up to beyond the short fields' sixteen bytes, into fields
  // narrower and wider than the text, with and without a zero byte: "%-*.*s" and "%*.*s"
  // into a blank-filled record, the columns around the field untouched. The zero byte is
  // looked for a word at a time: bytes next to it that a borrow could mistake for one
  // (0x01, 0x80, 0xFF) are among the texts.
  std::string borrowBytes;
  for (size_t k = 0; k < 21; ++k) borrowBytes += "\x80\x01\xFF\x81"[k % 4];
  for (const std::string& letters : {"abcdefghijklmnopqrstu"s, borrowBytes}) {
    for (size_t length = 0; length <= 20; ++length) {
      for (size_t width : {1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 20u}) {
        for (size_t zero = 0; zero <= length; ++zero) {
          std::string text = letters.substr(0, length);
          if (zero < length) text[zero] = '\0';  // zero == length: none
          const std::string cut = text.substr(0, std::min(width, length));
          const std::string upToZero = cut.substr(0, cut.find('\0'));
          const std::string wantLeft = "|" + upToZero + std::string(width - upToZero.size(), ' ') + "|";
          const std::string wantRight = "|" + std::string(width - cut.size(), ' ') + cut + "|";
          std::string leftAt = "|" + std::string(width, ' ') + "|", rightAt = leftAt;
          putLeftAt(&leftAt[1], text, width);
          putRightAt(&rightAt[1], text, width);
          ASSERT_EQ(leftAt, wantLeft) << length << " " << width << " " << zero;
          ASSERT_EQ(rightAt, wantRight) << length << " " << width << " " << zero;
        }
      }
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
