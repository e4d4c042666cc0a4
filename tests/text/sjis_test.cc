// Shift-JIS classification, trimming, padding and date texts.
#include "text/sjis.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kobs {
namespace {

TEST(SjisByteType, ClassifiesSingleLeadTrailAndIllegal) {
  const std::string text = "a\x82\xa0\x81\x81" "b\x82\x20";
  EXPECT_EQ(sjisByteType(text, 0), kSjisSingle);
  EXPECT_EQ(sjisByteType(text, 1), kSjisLead);
  EXPECT_EQ(sjisByteType(text, 2), kSjisTrail);
  EXPECT_EQ(sjisByteType(text, 3), kSjisLead);
  EXPECT_EQ(sjisByteType(text, 4), kSjisTrail);  // a lead-range byte that trails its pair
  EXPECT_EQ(sjisByteType(text, 5), kSjisSingle);
  EXPECT_EQ(sjisByteType(text, 7), kSjisIllegal);  // blank after a lead byte
  EXPECT_EQ(sjisByteType(text, 8), kSjisIllegal);  // past the end
  EXPECT_EQ(sjisByteType(text, -1), kSjisIllegal);
}

// trimLine against its definition on random texts: trailing bytes up to the blank removed,
// then a last byte that sjisByteType calls a lead byte, then control bytes but tab replaced.
TEST(TrimLine, AgreesWithTheByteClassificationOnRandomTexts) {
  std::mt19937 rng(1220);
  const unsigned char pool[] = {'a', ' ', '\t', 0x01, 0x1F, 0x40, 0x5C, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xE0, 0xFC, 0xFD};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (size_t n = rng() % 40; n > 0; --n) text += static_cast<char>(pool[rng() % sizeof pool]);
    // Half of them padded as a record's field is, with blanks and control bytes.
    const unsigned char pad[] = {' ', ' ', ' ', '\t', 0x01, 0x1F, '\r', '\n'};
    if (round % 2 == 0) {
      for (size_t n = rng() % 24; n > 0; --n) text += static_cast<char>(pad[rng() % sizeof pad]);
    }
    std::string expected = text;
    long k = static_cast<long>(expected.size()) - 1;
    while (k >= 0 && static_cast<unsigned char>(expected[k]) <= 0x20) --k;
    expected.resize(static_cast<size_t>(k >= 0 && sjisByteType(expected, k) == kSjisLead ? k : k + 1));
    for (char& c : expected) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = '_';
    }
    std::string got = text;
    trimLine(got);
    ASSERT_EQ(got, expected) << ::testing::PrintToString(text);
    ASSERT_EQ(trimmed(text), expected) << ::testing::PrintToString(text);
    ASSERT_EQ(trimmedView(text).size(), expected.size()) << ::testing::PrintToString(text);
  }
}

TEST(TrimLine, Cases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc \r\n", "abc"},
      {"    ", ""},
      {"ab\x82   ", "ab"},                 // dangling lead byte goes too
      {"ab\x81\x81  ", "ab\x81\x81"},      // complete pair with a lead-range trail stays
      {"a\tb\x01" "c\r\n", "a\tb_c"},
      {std::string("ab\0cd", 5), "ab"},    // a zero byte ends the text
  };
  for (auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(trimLine(s), c.out.size()) << c.in;
    EXPECT_EQ(s, c.out);
  }
}

TEST(PadToWidth, PadsAndCuts) {
  std::string a = "ab";
  padToWidth(a, ' ', 5);
  EXPECT_EQ(a, "ab   ");
  std::string b = "abcdefg";
  padToWidth(b, ' ', 5);
  EXPECT_EQ(b, "abcde");
}

TEST(CutAndTrim, GivesTheTextAFieldOfThatWidthGivesBack) {
  EXPECT_EQ(cutAndTrim("abc  ", 10), "abc");
  EXPECT_EQ(cutAndTrim("ab   cd", 4), "ab");             // the cut leaves blanks at the end
  EXPECT_EQ(cutAndTrim("a\x82\xa0\x82\xa2", 4), "a\x82\xa0");  // cut inside a double-byte character
  EXPECT_EQ(cutAndTrim("a\x01" "b", 2), "a");           // control byte at the end is trimmed
  EXPECT_EQ(cutAndTrim("a\x01" "b", 3), "a_b");         // and replaced inside
}

TEST(IsDateText, Forms) {
  EXPECT_TRUE(isDateText("92/12/06"));
  EXPECT_TRUE(isDateText("99/99/99"));
  EXPECT_TRUE(isDateText("00/00/00"));
  EXPECT_FALSE(isDateText("92-12-06"));
  EXPECT_FALSE(isDateText("2/12/06"));
  EXPECT_FALSE(isDateText("92/12/6"));
  EXPECT_FALSE(isDateText("92/12/06 "));
}

TEST(IsExpiryDate, MonthAndDayInRangeOrTheRebuildDate) {
  for (const char* date : {"00/00/00", "92/12/06", "95/01/01", "95/12/31", "00/02/31"}) {
    EXPECT_TRUE(isExpiryDate(date)) << date;
  }
  for (const char* date : {"95/13/45", "95/00/10", "95/12/00", "95/12/32", "95/99/99", "00/00/01", "92/1/06"}) {
    EXPECT_FALSE(isExpiryDate(date)) << date;
  }
}

}  // namespace
}  // namespace kobs

namespace kobs {
namespace {

TEST(CutToCharacters, NeverKeepsALoneLeadByte) {
  const std::string kanji = "\x8A\xBF";  // one double-byte character
  struct Case {
    std::string text;
    size_t width;
    std::string cut;
  } cases[] = {
      {"abc", 2, "ab"},
      {"a" + kanji, 2, "a"},            // the cut falls inside the character
      {"a" + kanji, 3, "a" + kanji},
      {kanji + kanji, 3, kanji},
      {"ab", 5, "ab"},
      {"a\x8A", 5, "a"},                // a text that itself ends in half a character
      {"", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cutToCharacters(c.text, c.width), c.cut) << c.text << " " << c.width;
}

}  // namespace
}  // namespace kobs
