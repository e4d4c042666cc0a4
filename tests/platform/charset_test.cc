// The terminal's character-set streams. Expected UTF-8 bytes are written from the Unicode
// code points of the characters (nichi U+65E5, hon U+672C, half-width a U+FF71, fullwidth tilde U+FF5E).
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kobs {
namespace {

const std::string kNichiSjis = "\x93\xfa", kHonSjis = "\x96\x7b";
const std::string kNichiUtf8 = "\xe6\x97\xa5", kHonUtf8 = "\xe6\x9c\xac";

std::string toUtf8(const std::vector<std::string>& writes) {
  Cp932ToUtf8 c;
  std::string out;
  for (const std::string& w : writes) c.convert(w, &out);
  return out;
}

std::string toCp932(const std::vector<std::string>& reads) {
  Utf8ToCp932 c;
  std::string out;
  for (const std::string& r : reads) c.convert(r, &out);
  return out;
}

TEST(Cp932ToUtf8, ConvertsWholeAndSplitCharacters) {
  const std::string text = "a" + kNichiSjis + kHonSjis + "\x1b[2J\r\n";
  const std::string expected = "a" + kNichiUtf8 + kHonUtf8 + "\x1b[2J\r\n";
  EXPECT_EQ(toUtf8({text}), expected);
  // Every split of the text into two writes gives the same screen.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    EXPECT_EQ(toUtf8({text.substr(0, cut), text.substr(cut)}), expected) << cut;
  }
  // One byte at a time.
  std::vector<std::string> bytes;
  for (char ch : text) bytes.push_back(std::string(1, ch));
  EXPECT_EQ(toUtf8(bytes), expected);
}

TEST(Cp932ToUtf8, TableOfCharacters) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"\xb1", "\xef\xbd\xb1"},              // half-width katakana stays one character
           {"\x81\x60", "\xef\xbd\x9e"},          // the CP932 wave dash
           {"\\~", "\\~"},                        // ASCII as it is
           {"\x93\n", "?\n"},                     // a lead byte without its trail byte
           {"\xff" "b", "?b"},                    // no character starts with 0xFF
           {"\x88\x9f\x88\x9f", "\xe4\xba\x9c\xe4\xba\x9c"},  // two "a" kanji U+4E9C: trail bytes in lead range
       }) {
    EXPECT_EQ(toUtf8({c.in}), c.out) << c.in;
  }
}

// Every double-byte character must take two columns, as on the PC-98 screen. Those whose
// Unicode form is narrow on today's terminals are followed by a blank.
TEST(Cp932ToUtf8, NarrowDoubleByteCharactersKeepTwoColumns) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"\x83\xbf", "\xce\xb1 "},            // alpha U+03B1
           {"\x84\x9f", "\xe2\x94\x80 "},        // box drawing U+2500
           {"\x87\x40", "\xe2\x91\xa0 "},        // circled one U+2460
           {"\xf0\x40", "\xee\x80\x80 "},        // the first user-defined character, U+E000
           {"\x81\x40", "\xe3\x80\x80"},         // the ideographic space U+3000 is wide
           {"\x82\xa0", "\xe3\x81\x82"},         // hiragana a U+3042
           {"\xb1", "\xef\xbd\xb1"},             // half-width katakana: one column, no blank
       }) {
    EXPECT_EQ(toUtf8({c.in}), c.out);
  }
}

TEST(Cp932ToUtf8, CarriesOnlyALeadByte) {
  Cp932ToUtf8 c;
  std::string out;
  c.convert("x\x93", &out);
  EXPECT_EQ(out, "x");
  EXPECT_TRUE(c.carrying());
  c.convert("\xfa", &out);
  EXPECT_EQ(out, "x" + kNichiUtf8);
  EXPECT_FALSE(c.carrying());
  // A trail byte whose value is also a lead byte is not carried.
  out.clear();
  c.convert("\x88\x9f", &out);
  EXPECT_EQ(out, "\xe4\xba\x9c");
  EXPECT_FALSE(c.carrying());
}

TEST(Utf8ToCp932, ConvertsTypedCharacters) {
  struct Case {
    std::vector<std::string> reads;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {{kNichiUtf8 + kHonUtf8}, kNichiSjis + kHonSjis},
           {{"\xe6", "\x97", "\xa5"}, kNichiSjis},  // split across three reads
           {{"\xe6\x97", "\xa5" "a"}, kNichiSjis + "a"},
           {{"\xef\xbd\xb1"}, "\xb1"},               // half-width katakana: one byte
           {{"a\xe2\x82\xac" "b"}, "ab"},            // the euro sign: CP932 lacks it
           {{"a\xf0\x9f\x98\x80" "b"}, "ab"},        // an emoji: dropped as a whole
           {{"a\xff" "b\x80" "c"}, "abc"},           // stray bytes
           {{"\xe6\x97" "a"}, "a"},                  // a sequence cut short
           {{"\x1b[A\x7f\r"}, "\x1b[A\x7f\r"},
       }) {
    EXPECT_EQ(toCp932(c.reads), c.out);
  }
}

}  // namespace
}  // namespace kobs
