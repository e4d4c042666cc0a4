// MIME word and JIS decoding: the encoded-word rules, the JIS stretches with both pairs of
// designations, and the JIS X 0208 arithmetic checked against glibc's iconv.
#include "text/kanji.h"

#include <iconv.h>

#include <string>

#include <gtest/gtest.h>

namespace kobs {
namespace {

// Tests the decoding of mail subjects from the bottom up: single base64 characters, groups of
// four, whole encoded words, then JIS stretches. One test chains decodeMimeWords() and
// jisToShiftJis() as a subject line needs them. The last compares the JIS arithmetic with iconv
// pair by pair and is skipped where iconv lacks CP932.
TEST(Base64, ValuesOfEveryClassAndTheMarker) {
  struct Case { unsigned char c; int value; } cases[] = {
      {'A', 0}, {'Z', 25}, {'a', 26}, {'z', 51}, {'0', 52}, {'9', 61}, {'+', 62}, {'/', 63},
      {'=', 64}, {'?', 64}, {'-', 64}, {0x00, 64}, {0x82, 64}};
  for (const Case& c : cases) EXPECT_EQ(base64Value(c.c), c.value) << c.c;
}

// A group gives one byte fewer than its valid characters, because each carries six bits: "QUI"
// holds 18 bits, enough for the two bytes "AB", while a lone "Q" has six and gives none. Padding
// and a missing character count alike.
TEST(Base64, GroupCountsValidBytes) {
  struct Case { const char* group; int count; std::string bytes; } cases[] = {
      {"QUJD", 3, "ABC"}, {"QUI=", 2, "AB"}, {"QQ==", 1, "A"}, {"Q===", 0, ""},
      {"QUI", 2, "AB"},  {"QQ", 1, "A"},    {"Q", 0, ""},     {"", 0, ""},
      {"////", 3, "\xFF\xFF\xFF"}};
  for (const Case& c : cases) {
    unsigned char out[3] = {0, 0, 0};
    int n = decodeBase64Group(c.group, out);
    EXPECT_EQ(n, c.count) << c.group;
    // Compares only the n bytes reported, so nothing is asserted about the rest of out.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.bytes) << c.group;
  }
}

TEST(DecodeMimeWords, Cases) {
  // In the trail byte row, 0x82 is a Shift-JIS lead byte and takes the '=' as its second half, so
  // no "=?" is left to start a word. The row with a zero byte passes its length, 25, because a
  // plain literal would end at the zero.
  struct Case { const char* name; std::string in, out; } cases[] = {
      {"plain Shift-JIS line with CR LF", "Re: \x93\xFA\x96\x7B x=1 ?\r\n", "Re: \x93\xFA\x96\x7B x=1 ?\r\n"},
      {"two padding characters give one byte", "=?ISO-2022-JP?B?QUJDRA==?=", "ABCD"},
      {"one padding character gives two bytes", "=?ISO-2022-JP?B?QUJDREU=?=", "ABCDE"},
      {"two words keep the text between", "S: =?ISO-2022-JP?B?QQ==?= and =?ISO-2022-JP?B?Qg==?=!",
       "S: A and B!"},
      {"word without its end runs to the end", "x =?ISO-2022-JP?B?QUJDRA", "x ABCD"},
      {"lower-case start is recognised", "=?iso-2022-jp?b?QUJD?=", "ABC"},
      {"mixed-case start is recognised", "=?Iso-2022-Jp?b?QUJD?=", "ABC"},
      {"other charsets stay", "=?UTF-8?B?QUJD?=", "=?UTF-8?B?QUJD?="},
      {"a trail byte '=' never starts a word", "\x82=?ISO-2022-JP?B?QQ==?=", "\x82=?ISO-2022-JP?B?QQ==?="},
      {"a zero byte ends the text", std::string("ab\0=?ISO-2022-JP?B?QQ==?=", 25), "ab"},
      {"a lead byte at the end is copied alone", "a\x82", "a\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeMimeWords(c.in), c.out) << c.name;
}

TEST(JisToShiftJis, Cases) {
  // Pair 0x30 0x21 becomes 0x88 0x9F: two JIS rows share a lead byte, so the lead is 0x81 + (0x30
  // - 0x21) / 2 = 0x88, and an even row puts the trail at 0x21 + 0x7E = 0x9F.
  struct Case { const char* name; std::string in, out; } cases[] = {
      {"plain Shift-JIS line with CR LF", "\x93\xFA\x96\x7B $@ (J\r\n", "\x93\xFA\x96\x7B $@ (J\r\n"},
      {"ESC $ @ ... ESC ( J", "a\x1B$@\x30\x21\x1B(Jb", "a\x88\x9F" "b"},
      {"ESC $ B ... ESC ( B", "\x1B$BF|K\\8l\x1B(B!", "\x93\xFA\x96\x7B\x8C\xEA!"},
      {"mixed designations", "\x1B$@F|\x1B(B\x1B$BK\\\x1B(J", "\x93\xFA\x96\x7B"},
      {"unclosed stretch runs to the end", "\x1B$B\x30\x21\x30\x21", "\x88\x9F\x88\x9F"},
      {"line end inside a stretch survives", "\x1B$B\x30\x21\r\n", "\x88\x9F\r\n"},
      {"odd byte before the end escape", "\x1B$B\x30\x21\x30\x1B(Bz", "\x88\x9F\x30z"},
      {"other escapes are copied", "\x1B(I\x31\x1B$(D", "\x1B(I\x31\x1B$(D"},
      {"a lead byte takes the ESC after it", "\x82\x1B$B\x30\x21", "\x82\x1B$B\x30\x21"},
      {"a zero byte ends the text", std::string("\x1B$B\x30\x21\0\x30\x21", 8), "\x88\x9F"},
  };
  for (const Case& c : cases) EXPECT_EQ(jisToShiftJis(c.in), c.out) << c.name;
}

TEST(KanjiDecoding, EncodedJisSubjectBecomesShiftJis) {
  // "=?ISO-2022-JP?B?" + base64 of ESC $ B "F|K\8l" ESC ( B: the three characters of Japan's
  // language, 0x467C 0x4B5C 0x386C in JIS X 0208.
  std::string subject = "Subject: =?iso-2022-jp?B?GyRCRnxLXDhsGyhC?= test\r\n";
  // The MIME step must run first: until the base64 is decoded there are no escapes for
  // jisToShiftJis() to find.
  EXPECT_EQ(jisToShiftJis(decodeMimeWords(subject)), "Subject: \x93\xFA\x96\x7B\x8C\xEA test\r\n");
}

// Every JIS X 0208 pair that glibc converts from ISO-2022-JP to CP932 comes out as the same
// two bytes from our arithmetic.
TEST(JisToShiftJis, AgreesWithIconvOnEveryPair) {
  iconv_t cd = iconv_open("CP932", "ISO-2022-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP932";
  int compared = 0;
  // Tries all 94 x 94 = 8836 positions, including those with no character assigned.
  for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      char in[8] = {'\x1B', '$', 'B', static_cast<char>(j1), static_cast<char>(j2), '\x1B', '(', 'B'};
      char out[16];
      char* ip = in;
      char* op = out;
      size_t il = sizeof in, ol = sizeof out;
      // Puts the converter back in its initial state, since a pair that failed may have left it
      // inside the Kanji designation.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // iconv rejects unassigned pairs; they have no reference value and are passed over.
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) continue;
      std::string expected(out, static_cast<size_t>(op - out));
      if (expected.size() != 2) continue;
      // Leaves the stretch unclosed, which runs to the end of the text, so the result is the two
      // bytes alone.
      std::string jis = std::string("\x1B$B") + static_cast<char>(j1) + static_cast<char>(j2);
      ASSERT_EQ(jisToShiftJis(jis), expected) << std::hex << j1 << " " << j2;
      ++compared;
    }
  }
  iconv_close(cd);
  // Without this floor the test would pass even if every pair had been skipped above.
  EXPECT_GT(compared, 6000);  // JIS X 0208 has 6879 characters
}

}  // namespace
}  // namespace kobs
