// The index record in its ordinary (107) and wide (139) layouts.
#include "store/index_record.h"

#include <gtest/gtest.h>

#include <string>

namespace kobs {
namespace {

// Checks the index record's fixed columns in both layouts, which differ only in the author's
// width, 8 or 40. Records go through format and come back through parse; further tests rewrite the
// response count inside a formatted record and compare the plain view with parse. The expected
// text is built with pad, which needs text no longer than the width because the subtraction is
// unsigned.
std::string pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

TEST(IndexRecordTest, OrdinaryLayoutColumns) {
  IndexRecord r;
  r.number = 42;
  r.flag = '%';
  r.date = "95/03/07";
  r.author = "pcs01234";
  r.responseCount = 0;
  r.title = "\x8E\xBF\x96\xE2";  // a Shift-JIS title
  // Number in columns 0 to 5, flag in 6, date in 7 to 14, author in 16 to 23, response count in 25
  // to 30, title in 32 to 104, then CR LF.
  std::string expected = "000042%95/03/07 pcs01234 000000 " + pad("\x8E\xBF\x96\xE2", 73) + "\r\n";
  ASSERT_EQ(expected.size(), 107u);
  std::string rec;
  ASSERT_TRUE(r.format(false, &rec));
  EXPECT_EQ(rec, expected);
  EXPECT_EQ(IndexRecord::parse(rec, false), r);
}

TEST(IndexRecordTest, AuthorIsCutToEightOrKeptToFortyInTheWideLayout) {
  IndexRecord r;
  r.number = 7;
  r.date = "95/12/31";
  r.author = "abcdefghijkl";  // 12 characters
  r.responseCount = 123;
  r.title = "t";

  std::string rec;
  ASSERT_TRUE(r.format(false, &rec));
  EXPECT_EQ(rec, "000007 95/12/31 abcdefgh 000123 " + pad("t", 73) + "\r\n");
  EXPECT_EQ(IndexRecord::parse(rec, false).author, "abcdefgh");
  EXPECT_EQ(IndexRecord::parse(rec, false).responseCount, 123);

  ASSERT_TRUE(r.format(true, &rec));
  // The author's 32 extra columns move what follows: the response count starts at 25 + 32 = 57,
  // and the record grows from 107 to 139 bytes.
  std::string wide = "000007 95/12/31 " + pad("abcdefghijkl", 40) + " 000123 " + pad("t", 73) + "\r\n";
  ASSERT_EQ(wide.size(), 139u);
  EXPECT_EQ(rec, wide);
  EXPECT_EQ(IndexRecord::parse(rec, true), r);
}

TEST(IndexRecordTest, ShortDateIsRightAlignedAndEmptyDateIsBlank) {
  IndexRecord r;
  r.number = 1;
  r.date = "";
  std::string rec;
  ASSERT_TRUE(r.format(false, &rec));
  // Nine blanks: the unset flag in column 6 and the eight date columns.
  EXPECT_EQ(rec.substr(6, 9), std::string(9, ' '));
  EXPECT_EQ(IndexRecord::parse(rec, false).date, "");
  r.date = "5/3/7";
  ASSERT_TRUE(r.format(false, &rec));
  EXPECT_EQ(rec.substr(7, 8), "   5/3/7");
}

// The widest numbers the fields hold come back as they went in, in both layouts.
TEST(IndexRecordTest, WidestNumbersRoundTrip) {
  IndexRecord r;
  r.number = 999999;
  r.responseCount = 999999;
  r.flag = '@';
  r.date = "99/12/31";
  r.author = "abcdefgh";
  r.title = std::string(73, 'T');
  for (bool wide : {false, true}) {
    std::string rec;
    ASSERT_TRUE(r.format(wide, &rec));
    EXPECT_EQ(rec.substr(0, 6), "999999");
    // Both counts fill their six digits, so a column off by one would show up here.
    EXPECT_EQ(rec.substr(wide ? 57 : 25, 6), "999999");
    EXPECT_EQ(IndexRecord::parse(rec, wide), r) << wide;
  }
}

TEST(IndexRecordTest, NumbersThatDoNotFitAreRefused) {
  struct Case {
    int32_t number;
    int32_t responses;
    bool fits;
  };
  const Case cases[] = {
      {999999, 999999, true}, {0, 0, true}, {1000000, 0, false}, {1, 1000000, false}, {-1, 0, false}, {1, -1, false},
  };
  for (const Case& c : cases) {
    IndexRecord r;
    r.number = c.number;
    r.responseCount = c.responses;
    // A refused format must leave the caller's string alone, which this marker text proves.
    std::string rec = "untouched";
    EXPECT_EQ(r.format(false, &rec), c.fits) << c.number << " " << c.responses;
    if (c.fits) {
      EXPECT_EQ(rec.size(), 107u);
    } else {
      EXPECT_EQ(rec, "untouched");
    }
  }
}

}  // namespace
}  // namespace kobs

namespace kobs {
namespace {

TEST(IndexRecordCountTest, ResponseCountIsRewrittenInPlace) {
  for (bool wide : {false, true}) {
    IndexRecord r{42, "95/03/07", "pcs01234", 7, "a title\x01", '@'};
    std::string rec;
    ASSERT_TRUE(r.format(wide, &rec));
    std::string before = rec;
    ASSERT_TRUE(IndexRecord::setResponseCount(rec, wide, 3));
    EXPECT_EQ(IndexRecord::parse(rec, wide).responseCount, 3);
    size_t at = wide ? 57 : 25;
    // Cuts the six count digits out of both versions and compares the rest, so the flag, the title
    // and its control byte must stay as they were.
    EXPECT_EQ(rec.substr(0, at) + rec.substr(at + 6), before.substr(0, at) + before.substr(at + 6));
    EXPECT_EQ(rec.substr(at, 6), "000003");
    EXPECT_FALSE(IndexRecord::setResponseCount(rec, wide, 1000000));
    // One byte too many, 108 or 140, is refused even though the count 1 would fit.
    EXPECT_FALSE(IndexRecord::setResponseCount(before.append("x"), wide, 1));
  }
}

}  // namespace
}  // namespace kobs

namespace kobs {
namespace {

// The plain view reads what parse() reads, and declines records whose texts parse() would
// change beyond their trailing blanks.
TEST(IndexRecordViewTest, PlainViewAgreesWithParse) {
  for (bool wide : {false, true}) {
    IndexRecord r{10042, "95/03/07", "pcs01234", 12, "plain title", '%'};
    std::string rec;
    ASSERT_TRUE(r.format(wide, &rec));
    IndexRecordView v;
    ASSERT_TRUE(IndexRecord::viewPlain(rec, wide, &v));
    IndexRecord p = IndexRecord::parse(rec, wide);
    EXPECT_EQ(v.number, p.number);
    EXPECT_EQ(v.flag, p.flag);
    EXPECT_EQ(v.date, p.date);
    EXPECT_EQ(v.author, p.author);
    EXPECT_EQ(v.responseCount, p.responseCount);
    EXPECT_EQ(v.title, p.title);
    // Shift-JIS bytes, a tab and a bell each make the view decline, though format accepts them; a
    // caller then has to use parse.
    for (const char* title : {"\x93\xfa\x96\x7b", "tab\there", "bell\x07"}) {
      IndexRecord other = r;
      other.title = title;
      ASSERT_TRUE(other.format(wide, &rec));
      EXPECT_FALSE(IndexRecord::viewPlain(rec, wide, &v)) << title;
    }
    // 50 bytes are too short for either layout.
    EXPECT_FALSE(IndexRecord::viewPlain(rec.substr(0, 50), wide, &v));
  }
}

}  // namespace
}  // namespace kobs
