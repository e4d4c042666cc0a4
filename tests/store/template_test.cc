// Template tokens in both forms, non-tokens, and the 255-byte cut.
#include "store/template.h"

#include <gtest/gtest.h>

#include <string>

namespace kobs {
namespace {

// Only the two numbers vary; date, time, author and handle are fixed, and the expected strings
// below are spelled out from them.
NoteRecord article(int32_t basenote, int32_t response) {
  NoteRecord r;
  r.basenote = basenote;
  r.response = response;
  r.date = "95/03/07";
  r.time = "21:05";
  r.author = "pcs01234";
  // Two double-byte characters: the $H row of the table expects these four bytes unchanged.
  r.handle = "\x82\xA0\x82\xA2";
  return r;
}

TEST(TemplateTest, TokensInLongAndShortForm) {
  struct Case {
    const char* templ;
    int32_t response;
    bool shortForm;
    std::string expected;
  };
  const Case cases[] = {
      {"$N/$R", 12, false, "345/Res.12"},
      {"$N/$R", 12, true, "345/12"},
      {"$N/$R", 0, false, "345/BaseNote"},
      {"$N/$R", 0, true, "345/BN"},
      {"$r", 12, false, "res.12"},
      {"$r", 12, true, "12"},
      {"$r", 0, false, "basenote"},
      {"$r", 0, true, "bn"},
      {"$A $H $D $T $B", 1, false, "pcs01234 \x82\xA0\x82\xA2 95/03/07 21:05 pc.lang"},
      {"$X", 1, false, "$X"},
      {"100$", 1, false, "100$"},
      {"$$A", 1, false, "$pcs01234"},
      {"$a", 1, false, "$a"},
      {"", 1, false, ""},
  };
  for (const Case& c : cases) {
    // The old content shows that the expansion replaces the output instead of appending to it; the
    // empty template must leave an empty string, not "old".
    std::string out = "old";
    EXPECT_EQ(expandTemplate(&out, c.templ, c.shortForm, article(345, c.response), "pc.lang"), 0) << c.templ;
    EXPECT_EQ(out, c.expected) << c.templ;
  }
}

TEST(TemplateTest, LineEndsAreCounted) {
  std::string out;
  // The return value is the number of line ends written, so two $C give 2 and four bytes.
  EXPECT_EQ(expandTemplate(&out, "$C$C", true, article(1, 0), "b"), 2);
  EXPECT_EQ(out, "\r\n\r\n");
  EXPECT_EQ(expandTemplate(&out, "-- $A --$C", true, article(1, 0), "b"), 1);
  EXPECT_EQ(out, "-- pcs01234 --\r\n");
}

TEST(TemplateTest, LongExpansionIsCutAt255Bytes) {
  NoteRecord r = article(1, 0);
  r.author = std::string(40, 'a');
  std::string templ;
  // The author's 40 bytes and the CR LF make 42 bytes a round.
  for (int i = 0; i < 7; ++i) templ += "$A$C";  // 7 x 42 = 294 bytes
  std::string out;
  int32_t lines = expandTemplate(&out, templ, false, r, "b");
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(out.substr(0, 42), std::string(40, 'a') + "\r\n");
  EXPECT_EQ(lines, 6);  // 6 x 42 = 252: the seventh line end is cut off
}

TEST(TemplateTest, CutNeverSplitsADoubleByteCharacter) {
  NoteRecord r = article(1, 0);
  r.handle = "";
  for (int i = 0; i < 9; ++i) r.handle += "\x82\xA0";  // 18 bytes
  std::string templ = "xx";  // so that byte 254, the last one kept, is a lead byte
  // After "xx" and fourteen handles of 18 bytes, 2 + 252 = 254 bytes are filled. The fifteenth
  // handle therefore starts at byte 254, and a plain cut at 255 would keep its lead byte alone.
  for (int i = 0; i < 15; ++i) templ += "$H";
  std::string out;
  expandTemplate(&out, templ, false, r, "b");
  EXPECT_EQ(out.size(), 254u);  // the lead byte at 254 goes with its trail byte
  EXPECT_EQ(out.back(), '\xA0');
}

}  // namespace
}  // namespace kobs
