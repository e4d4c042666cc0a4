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

// trimLine against its definition on random texts: the text ends at a first zero byte,
// trailing bytes up to the blank are removed, then a last byte that sjisByteType calls a
// lead byte, then control bytes but tab are replaced. Every other form of trimming agrees:
// trimmedAsView gives a view exactly when nothing kept is replaced, assignTrimmedKeeping
// differs only where the kept control byte stood. The texts run long enough for the
// eight-byte steps, and most have no control byte before their end, as log lines do.
TEST(TrimLine, AgreesWithTheByteClassificationOnRandomTexts) {
  std::mt19937 rng(1220);
  const unsigned char plain[] = {'a', ' ', '\t', 0x40, 0x5C, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xE0, 0xFC, 0xFD};
  const unsigned char control[] = {0x00, 0x01, 0x1B, 0x1F};
  for (int round = 0; round < 40000; ++round) {
    std::string text;
    const bool controls = round % 3 == 0;
    for (size_t n = rng() % 40; n > 0; --n) {
      text += static_cast<char>(controls && rng() % 6 == 0 ? control[rng() % sizeof control]
                                                            : plain[rng() % sizeof plain]);
    }
    // Most of them padded as a line or a record's field is, with blanks, control and zero bytes.
    const unsigned char pad[] = {' ', ' ', ' ', '\t', 0x00, 0x01, 0x1F, '\r', '\n'};
    if (round % 4 != 3) {
      for (size_t n = rng() % 24; n > 0; --n) text += static_cast<char>(pad[rng() % sizeof pad]);
    }
    std::string kept = text.substr(0, text.find('\0'));
    long k = static_cast<long>(kept.size()) - 1;
    while (k >= 0 && static_cast<unsigned char>(kept[k]) <= 0x20) --k;
    kept.resize(static_cast<size_t>(k >= 0 && sjisByteType(kept, k) == kSjisLead ? k : k + 1));
    std::string expected = kept, keptEsc = kept;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (static_cast<unsigned char>(kept[i]) < 0x20 && kept[i] != '\t') {
        expected[i] = '_';
        if (kept[i] != 0x1B) keptEsc[i] = '_';
      }
    }
    std::string got = text;
    trimLine(got);
    ASSERT_EQ(got, expected) << ::testing::PrintToString(text);
    ASSERT_EQ(trimmed(text), expected) << ::testing::PrintToString(text);
    ASSERT_EQ(trimmedView(text), kept) << ::testing::PrintToString(text);
    // A zero byte in the middle may send a text the long way; none ever misses the view.
    std::string_view view = "untouched";
    const bool asView = trimmedAsView(text, &view);
    if (text.find('\0') == std::string::npos) {
      ASSERT_EQ(asView, expected == kept) << ::testing::PrintToString(text);
    }
    if (expected != kept) {
      ASSERT_FALSE(asView) << ::testing::PrintToString(text);
    }
    ASSERT_EQ(view, asView ? std::string_view(kept) : "untouched") << ::testing::PrintToString(text);
    std::string esc = "old";
    assignTrimmedKeeping(&esc, text, 0x1B);
    ASSERT_EQ(esc, keptEsc) << ::testing::PrintToString(text);
  }
}

// Every byte value at every place of texts of every length the word steps meet (a single
// step, a step and a rest, two steps...): kept, cut as trailing, or replaced, just as the
// definition says. A lead byte of its own at the end goes; everywhere else it pairs with
// the 'x' behind it.
TEST(TrimLine, EveryByteAtEveryPlace) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool control = b < 0x20 && c != '\t';
    for (size_t length = 1; length <= 33; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'x');
        text[at] = c;
        std::string expected = text;
        bool replaced = false;
        if (b == 0) {
          expected.resize(at);
        } else if (at == length - 1 && (b <= 0x20 || isSjisLeadByte(static_cast<unsigned char>(b)))) {
          expected.resize(at);
        } else if (control) {
          expected[at] = '_';
          replaced = true;
        }
        for (const std::string& line : {text, text + "\r\n", text + "   \r\n"}) {
          std::string got = line;
          trimLine(got);
          ASSERT_EQ(got, expected) << b << " at " << at << " of " << length;
          // Only a zero byte in the middle may take the long way without being replaced.
          std::string_view view;
          const bool asView = trimmedAsView(line, &view);
          if (asView) {
            ASSERT_EQ(view, expected) << b << " at " << at << " of " << length;
          }
          if (b != 0 || at == length - 1) {
            ASSERT_EQ(asView, !replaced) << b << " at " << at << " of " << length;
          }
        }
      }
    }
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
      // Handles as the import cuts them: plain ASCII of eight and more bytes, and the
      // character that the cut falls into far from the start.
      {"handle01234567890123", 18, "handle012345678901"},
      {"handle0123456789" + kanji, 18, "handle0123456789" + kanji},
      {"handle01234567890" + kanji + "x", 18, "handle01234567890"},
      {"handle01234567" + kanji + "\xA0x", 18, "handle01234567" + kanji + "\xA0x"},
  };
  for (const Case& c : cases) EXPECT_EQ(cutToCharacters(c.text, c.width), c.cut) << c.text << " " << c.width;
}

}  // namespace
}  // namespace kobs
