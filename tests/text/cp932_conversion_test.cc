// Conversion of EUC-JP, ISO-2022-JP and UTF-8 into code page 932: characters, the
// replacement of what the set lacks, and characters cut between pieces.
#include "text/cp932_conversion.h"

#include <gtest/gtest.h>

namespace kobs {
namespace {

// Checks that Cp932Conversion gives the same bytes and the same replacement count however its
// input is divided. convertAll() makes a fresh converter for each run, feeds it the input piece by
// piece and calls finish() after the last piece, where a character still incomplete must become a
// replacement. A piece size of 0 passes the whole input in one call. The table of cases is run
// with each piece size, and a failure names both.
std::string convertAll(LogEncoding from, const std::string& in, int64_t* replaced = nullptr, size_t piece = 0) {
  Cp932Conversion c(from);
  std::string out;
  if (piece == 0) piece = in.size() + 1;
  for (size_t i = 0; i < in.size(); i += piece) c.convert(std::string_view(in).substr(i, piece), &out);
  c.finish(&out);
  if (replaced) *replaced = c.replaced();
  return out;
}

// The geta mark in code page 932. Each one expected in an output adds one to the row's replaced
// count.
const std::string kGeta = "\x81\xAC";

struct Case {
  const char* what;
  LogEncoding from;
  std::string in;
  std::string out;
  int64_t replaced;
};

TEST(Cp932Conversion, CharactersAndReplacements) {
  // In the broken UTF-8 row the cut lead E3 81 gives one mark, but the overlong pair gives two and
  // the surrogate three, one per byte: 1 + 1 + 2 + 3 = 7.
  const Case cases[] = {
      {"UTF-8 kana, Kanji, half-width, row 13", LogEncoding::kUtf8,
       "\xE3\x81\x82\xE6\xBC\xA2\xEF\xBD\xB1\xE2\x91\xA0\xE3\x88\xB1\r\n", "\x82\xA0\x8A\xBF\xB1\x87\x40\x87\x8A\r\n", 0},
      {"UTF-8 variants of other converters", LogEncoding::kUtf8,
       "\xE3\x80\x9C\xEF\xBD\x9E\xE2\x88\x92\xE2\x80\x94\xC2\xA2\xC2\xA3\xC2\xAC\xE2\x80\x96",
       "\x81\x60\x81\x60\x81\x7C\x81\x5C\x81\x91\x81\x92\x81\xCA\x81\x61", 0},
      {"UTF-8 a character the set lacks, and one outside the plane", LogEncoding::kUtf8,
       "a\xC3\xA9" "b\xF0\x9F\x98\x80", "a" + kGeta + "b" + kGeta, 2},
      {"UTF-8 broken: lone continuation, cut lead, overlong, surrogate", LogEncoding::kUtf8,
       "\x80x\xE3\x81y\xC0\xAFz\xED\xA0\x80", kGeta + "x" + kGeta + "y" + kGeta + kGeta + "z" + kGeta + kGeta + kGeta,
       7},
      {"UTF-8 cut at the very end", LogEncoding::kUtf8, "ab\xE3\x81", "ab" + kGeta, 1},
      {"EUC-JP kana, Kanji, half-width, row 13", LogEncoding::kEuc, "\xA4\xA2\xB4\xC1\x8E\xB1\xAD\xA1\r\n",
       "\x82\xA0\x8A\xBF\xB1\x87\x40\r\n", 0},
      {"EUC-JP: a JIS X 0212 lead before ASCII is one byte", LogEncoding::kEuc, "\x8F" "1\xB4\xC1",
       kGeta + "1\x8A\xBF", 1},
      {"EUC-JP broken pair and cut end", LogEncoding::kEuc, "a\xA4" "b\xB4", "a" + kGeta + "b" + kGeta, 2},
      {"ISO-2022-JP Kanji, katakana by ESC ( I and by SO/SI, row 13", LogEncoding::kJis,
       "\x1b$B$\"4A\x1b(I1\x1b(Bx\x0e" "2\x0fy\x1b$B-!\x1b(B\r\n", "\x82\xA0\x8A\xBF\xB1x\xB2y\x87\x40\r\n", 0},
      {"ISO-2022-JP: a terminal's escape passes, unassigned pair", LogEncoding::kJis, "\x1b[1m\x1b$B)!\x1b(B",
       "\x1b[1m" + kGeta, 1},
      {"ISO-2022-JP: JIS X 0212 is foreign", LogEncoding::kJis, "\x1b$(D0!\x1b(B.", kGeta + ".", 1},
  };
  for (const Case& c : cases) {
    // Sizes 1 to 3 cut multi-byte characters and escape sequences at different places.
    for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
      int64_t replaced = -1;
      EXPECT_EQ(convertAll(c.from, c.in, &replaced, piece), c.out) << c.what << ", pieces of " << piece;
      EXPECT_EQ(replaced, c.replaced) << c.what << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace kobs
