// The note record in its ordinary (82) and wide (114) layouts.
#include "store/note_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kobs {
namespace {

// Pads by bytes, not characters, so a handle of three two-byte Shift-JIS characters counts as six.
// The text must not be longer than width: the unsigned subtraction would wrap and the string
// constructor throw.
std::string pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

// The twelve-byte author is too long for the ordinary column of 8 but fits the wide one of 40, so
// the one sample shows both the cut and the full form.
NoteRecord sample() {
  NoteRecord r;
  r.basenote = 42;
  r.response = 3;
  r.date = "95/03/07";
  r.time = "09:05";
  r.author = "abcdefghijkl";
  r.handle = "\x82\xA0\x82\xA2\x82\xA4";  // Shift-JIS handle
  r.size = 567;
  r.offset = 1234;
  return r;
}

TEST(NoteRecordTest, OrdinaryLayoutColumns) {
  std::string expected = "000042 000003 95/03/07 09:05 abcdefgh " + pad("\x82\xA0\x82\xA2\x82\xA4", 18) +
                         " 0000000567 000000001234\r\n";
  // Checks the hand-built text itself first: the fields take 6+6+8+5+8+18+10+12 = 73 bytes, seven
  // blanks part them and CR LF ends them, 82 in all.
  ASSERT_EQ(expected.size(), 82u);
  std::string rec;
  ASSERT_TRUE(sample().format(false, &rec));
  EXPECT_EQ(rec, expected);
  NoteRecord back = NoteRecord::parse(rec, false);
  NoteRecord want = sample();
  want.author = "abcdefgh";
  EXPECT_EQ(back, want);
}

TEST(NoteRecordTest, WideLayoutKeepsFortyCharacterAuthors) {
  NoteRecord r = sample();
  r.author = "someone@example.domain.ac.jp";
  std::string expected = "000042 000003 95/03/07 09:05 " + pad(r.author, 40) + " " +
                         pad("\x82\xA0\x82\xA2\x82\xA4", 18) + " 0000000567 000000001234\r\n";
  ASSERT_EQ(expected.size(), 114u);
  std::string rec;
  ASSERT_TRUE(r.format(true, &rec));
  EXPECT_EQ(rec, expected);
  EXPECT_EQ(NoteRecord::parse(rec, true), r);
}

// The widest numbers the fields hold come back as they went in, in both layouts.
TEST(NoteRecordTest, WidestNumbersRoundTrip) {
  NoteRecord r = sample();
  r.author = "abcdefgh";
  r.basenote = 999999;
  r.response = 999999;
  r.size = 9999999999LL;
  r.offset = 999999999999LL;
  for (bool wide : {false, true}) {
    std::string rec;
    ASSERT_TRUE(r.format(wide, &rec));
    EXPECT_EQ(rec.substr(0, 14), "999999 999999 ");
    // The last 25 bytes are size (10), a blank, offset (12) and CR LF, at the same distance from
    // the end in both layouts.
    EXPECT_EQ(rec.substr(rec.size() - 25), "9999999999 999999999999\r\n");
    EXPECT_EQ(NoteRecord::parse(rec, wide), r) << wide;
  }
}

TEST(NoteRecordTest, NumbersThatDoNotFitAreRefused) {
  struct Case {
    int32_t basenote, response;
    int64_t size, offset;
    bool fits;
  };
  // The first row holds the largest value of each column; the next four each go one past a single
  // limit, such as 1000000 with seven digits for six places. The last shows that a negative size
  // is refused too.
  const Case cases[] = {
      {999999, 999999, 9999999999LL, 999999999999LL, true},
      {1000000, 0, 0, 0, false},
      {1, 1000000, 0, 0, false},
      {1, 0, 10000000000LL, 0, false},
      {1, 0, 0, 1000000000000LL, false},
      {1, 0, -1, 0, false},
  };
  for (const Case& c : cases) {
    NoteRecord r;
    r.basenote = c.basenote;
    r.response = c.response;
    r.size = c.size;
    r.offset = c.offset;
    std::string rec = "untouched";
    EXPECT_EQ(r.format(false, &rec), c.fits) << c.basenote << " " << c.response << " " << c.size << " " << c.offset;
    if (c.fits) {
      EXPECT_EQ(rec.size(), 82u);
      EXPECT_EQ(NoteRecord::parse(rec, false).offset, c.offset);
    } else {
      EXPECT_EQ(rec, "untouched");
    }
  }
}

TEST(NoteRecordTest, SetTextPlaceRewritesOnlySizeAndOffset) {
  for (bool wide : {false, true}) {
    std::string rec;
    ASSERT_TRUE(sample().format(wide, &rec));
    // Column 30 is the author's second byte in both layouts. Parsing turns a control byte into
    // '_', so a rewrite of the whole record through parse and format would show here.
    rec[30] = '\x01';  // a damaged byte elsewhere stays as it is
    std::string want = rec.substr(0, rec.size() - 25) + "9876543210 000000000042\r\n";
    ASSERT_TRUE(NoteRecord::setTextPlace(rec, wide, 9876543210LL, 42));
    EXPECT_EQ(rec, want) << wide;

    std::string before = rec;
    // One value is bad in each call and the other fits, so the comparison below also shows that a
    // refused call does not write the good half.
    EXPECT_FALSE(NoteRecord::setTextPlace(rec, wide, 10000000000LL, 0));
    EXPECT_FALSE(NoteRecord::setTextPlace(rec, wide, 0, -1));
    EXPECT_EQ(rec, before);
    std::string shorter = rec.substr(1);
    EXPECT_FALSE(NoteRecord::setTextPlace(shorter, wide, 1, 1));
    EXPECT_EQ(shorter, before.substr(1));
  }
}

TEST(NoteRecordTest, WholeRecordsCompareInArticleOrder) {
  // The sort compares whole records: basenote first, then response.
  NoteRecord a = sample(), b = sample(), c = sample();
  // Text order equals number order only because of the leading zeros: 000009 sorts before 000010,
  // while a bare 9 would sort after 10.
  a.basenote = 5, a.response = 10;
  b.basenote = 5, b.response = 9;
  c.basenote = 4, c.response = 99;
  std::string ra, rb, rc;
  ASSERT_TRUE(a.format(false, &ra) && b.format(false, &rb) && c.format(false, &rc));
  EXPECT_LT(rc, rb);
  EXPECT_LT(rb, ra);
}

TEST(NoteRecordTest, SameButOffsetReadsTheRecordsAsParseDoes) {
  // Edits of the sample record: bytes put at a column, or, when `fromAuthor` is set, at a
  // column counted from the blank behind the author, so that one table serves both layouts:
  // from there, handle 1 to 18, blank 19, size 20 to 29, blank 30, offset 31 to 42.
  struct Edit {
    size_t at;
    bool fromAuthor;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<Edit> a, b;
    bool same;
  };
  // The size is read on past its column when no blank stops it. With that blank overwritten by 1,
  // size 567 and offset 1234 read as size 5671000000001234, so a changed offset changes the size
  // too and the records no longer count as the same.
  const Case cases[] = {
      {"offset only", {}, {{31, true, "000000009999"}}, true},
      {"response", {}, {{12, false, "4"}}, false},
      {"basenote", {}, {{5, false, "3"}}, false},
      {"date", {}, {{21, false, "8"}}, false},
      {"time", {}, {{27, false, "6"}}, false},
      {"handle", {}, {{1, true, "\x82\xA0X"}}, false},
      {"size", {}, {{29, true, "8"}}, false},
      {"basenote without its leading zeros", {}, {{0, false, "42    "}}, true},
      {"zero byte for the handle's trailing blank", {}, {{18, true, std::string(1, '\0')}}, true},
      {"control byte read as '_'", {{7, true, "_X"}}, {{7, true, "\x01X"}}, true},
      {"size running on into an offset that differs",
       {{30, true, "1"}},
       {{30, true, "1"}, {31, true, "100000001234"}},
       false},
      {"size running on into the same offset", {{30, true, "1"}}, {{30, true, "1"}}, true},
  };
  for (bool wide : {false, true}) {
    const size_t author = 29, width = wide ? 40 : 8;
    std::string base;
    ASSERT_TRUE(sample().format(wide, &base));
    auto edited = [&](const std::vector<Edit>& edits) {
      std::string r = base;
      // Each edit replaces as many bytes as it brings, so later columns keep their place. The
      // offset, 31 from the author's end, starts at 29+8+31 = 68, or at 100 in the wide layout.
      for (const Edit& e : edits) r.replace(e.fromAuthor ? author + width + e.at : e.at, e.bytes.size(), e.bytes);
      return r;
    };
    for (const Case& c : cases) {
      std::string a = edited(c.a), b = edited(c.b);
      ASSERT_EQ(a.size(), base.size());
      ASSERT_EQ(b.size(), base.size());
      EXPECT_EQ(NoteRecord::sameButOffset(a, b, wide), c.same) << c.what << (wide ? " (wide)" : "");
      EXPECT_EQ(NoteRecord::sameButOffset(b, a, wide), c.same) << c.what << (wide ? " (wide)" : "");
    }
  }
}

}  // namespace
}  // namespace kobs
