// Recognition of a log's character set on short and ambiguous texts, and the #lgc names.
#include "text/log_encoding.h"

#include <gtest/gtest.h>

namespace kobs {
namespace {

struct Case {
  const char* what;
  std::string text;
  LogEncoding expected;
};

TEST(RecognizeEncoding, ShortAndAmbiguousTexts) {
  const Case cases[] = {
      {"pure ASCII", "Note 1  Chat board (pc.chat)\r\n", LogEncoding::kAuto},
      {"ASCII with a terminal's escapes", "\x1b[0m\x1b(Bplain\r\n", LogEncoding::kAuto},
      {"one Kanji in Shift-JIS", "\x8A\xBF", LogEncoding::kSjis},
      {"one Kanji in EUC-JP", "\xB4\xC1", LogEncoding::kEuc},
      {"one Kanji in UTF-8", "\xE6\xBC\xA2", LogEncoding::kUtf8},
      {"one Kanji in ISO-2022-JP", "\x1b$B4A\x1b(B", LogEncoding::kJis},
      // あいう in EUC-JP is also valid Shift-JIS, byte for byte: six half-width katakana.
      {"EUC-JP that is valid Shift-JIS", "\xA4\xA2\xA4\xA4\xA4\xA6", LogEncoding::kEuc},
      // 朝 in EUC-JP is valid UTF-8 too (U+012B), a letter foreign to Japanese text.
      {"EUC-JP that is valid UTF-8", "\xC4\xAB", LogEncoding::kEuc},
      {"half-width katakana of odd length", "\xB1\xBD\xB7", LogEncoding::kSjis},
      {"Shift-JIS hiragana", "\x82\xA0\x82\xA2 and \x83\x41", LogEncoding::kSjis},
      {"NEC row 13 in Shift-JIS", "\x87\x40\x87\x8D", LogEncoding::kSjis},
      {"UTF-8 with a half-width katakana", "\xEF\xBD\xB1\xE3\x81\x82", LogEncoding::kUtf8},
      // A byte no set has counts against every reading alike: the same ties decide.
      {"a stray byte before EUC-JP that is valid UTF-8", "\xFF\xC4\xAB", LogEncoding::kEuc},
      {"a stray byte before EUC-JP that is valid Shift-JIS", "\xFF\xA4\xA2\xA4\xA4\xA4\xA6", LogEncoding::kEuc},
      {"stray bytes before UTF-8", "\x80\xFF\xEF\xBD\xB1\xE3\x81\x82", LogEncoding::kUtf8},
      {"a stray byte before half-width katakana", "\xFF\xB1\xBD\xB7", LogEncoding::kSjis},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recognizeEncoding(c.text, true), c.expected) << c.what;
  }
}

TEST(RecognizeEncoding, CharacterCutAtTheEndOfAnOpenWindowCountsForNothing) {
  // UTF-8 あい with the last byte still to come: UTF-8, unless that is the end of the log.
  std::string cut = "\xE3\x81\x82\xE3\x81";
  EXPECT_EQ(recognizeEncoding(cut, false), LogEncoding::kUtf8);
  EXPECT_NE(recognizeEncoding(cut, true), LogEncoding::kUtf8);
}

TEST(FirstTelltale, HighBytesAndKanjiEscapesOnly) {
  EXPECT_EQ(firstTelltale("abc"), std::string_view::npos);
  EXPECT_EQ(firstTelltale("ab\x1b[1mc\x1b(B"), std::string_view::npos);
  EXPECT_EQ(firstTelltale("ab\x1b$Bxy"), 2u);
  EXPECT_EQ(firstTelltale("a\x1b(I1"), 1u);
  EXPECT_EQ(firstTelltale("abc\x82\xA0"), 3u);
}

TEST(ParseLogEncoding, TheFiveNamesInAnyCase) {
  LogEncoding e = LogEncoding::kAuto;
  EXPECT_TRUE(parseLogEncoding("EUC", &e));
  EXPECT_EQ(e, LogEncoding::kEuc);
  EXPECT_TRUE(parseLogEncoding("jis", &e));
  EXPECT_EQ(e, LogEncoding::kJis);
  EXPECT_TRUE(parseLogEncoding("Utf8", &e));
  EXPECT_EQ(e, LogEncoding::kUtf8);
  EXPECT_TRUE(parseLogEncoding("sjis", &e));
  EXPECT_EQ(e, LogEncoding::kSjis);
  EXPECT_FALSE(parseLogEncoding("latin1", &e));
  EXPECT_EQ(e, LogEncoding::kSjis);
  EXPECT_TRUE(parseLogEncoding("auto", &e));
  EXPECT_EQ(e, LogEncoding::kAuto);
}

}  // namespace
}  // namespace kobs
