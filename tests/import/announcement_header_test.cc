// The announcement board entry and announcement item parsers.
#include "import/announcement_header.h"

#include <gtest/gtest.h>

namespace kobs {
namespace {

// Checks the two parsers on single strings, without a store or a log. One splits a board entry
// into title and name; the other takes an item's title line and its size and date line and fills
// title, size, date and time. Both return false for input they refuse, so fields are looked at
// only after a success.
TEST(AnnounceEntry, TitleAndNameOfTheUsualEntry) {
  AnnounceBoard b;
  ASSERT_TRUE(parseAnnounceEntry("Secretariat news (ann.news)", &b));
  EXPECT_EQ(b.title, "Secretariat news");
  EXPECT_EQ(b.name, "ann.news");
}

TEST(AnnounceEntry, NoParenthesisOrTooEarlySelectsNothing) {
  AnnounceBoard b;
  EXPECT_FALSE(parseAnnounceEntry("no parenthesis", &b));
  EXPECT_FALSE(parseAnnounceEntry("(x)", &b));
  EXPECT_FALSE(parseAnnounceEntry("a(x)", &b));
  EXPECT_FALSE(parseAnnounceEntry("", &b));
  // The parenthesis must stand at position 2 or later. The byte before it is dropped even when it
  // is no blank, which leaves "a" of "ab".
  EXPECT_TRUE(parseAnnounceEntry("ab(x)", &b));
  EXPECT_EQ(b.title, "a");
}

TEST(AnnounceEntry, ParenthesisAtFortyOrLaterCutsTitleAtLastBlankBeforeForty) {
  // Blank at 30; '(' at 45: the title is the first 29 bytes (blank and the byte before go).
  std::string entry = std::string(30, 'a') + " " + std::string(14, 'b') + "(long.board)";
  AnnounceBoard b;
  ASSERT_TRUE(parseAnnounceEntry(entry, &b));
  EXPECT_EQ(b.title, std::string(29, 'a'));
  EXPECT_EQ(b.name, "long.board");
}

TEST(AnnounceItem, DateFromTwoDigitYearAndTime) {
  AnnounceItem item;
  ASSERT_TRUE(parseAnnounceItem("Title: New service", "Bytes: 321  Date: 1995/03/07 10:23", &item));
  EXPECT_EQ(item.title, "New service");
  EXPECT_EQ(item.fullTitle, "New service");
  EXPECT_EQ(item.size, 321);
  EXPECT_EQ(item.date, "95/03/07");
  EXPECT_EQ(item.time, "10:23");
}

TEST(AnnounceItem, RefusedOrShortLines) {
  AnnounceItem item;
  EXPECT_FALSE(parseAnnounceItem("Subject: x", "Bytes: 1 Date: 1995/03/07 10:23", &item));
  EXPECT_FALSE(parseAnnounceItem("Title: x", "Size: 1 Date: 1995/03/07 10:23", &item));
  // A line without a date part is refused, while one whose date is merely cut short is accepted
  // with date and time empty.
  EXPECT_FALSE(parseAnnounceItem("Title: x", "Bytes: 1", &item));
  ASSERT_TRUE(parseAnnounceItem("Title: x", "Bytes: 1 Date: 19", &item));  // reads within the line
  EXPECT_EQ(item.date, "");
  EXPECT_EQ(item.time, "");
}

TEST(AnnounceItem, TitleCutTo73DropsALoneLeadByte) {
  AnnounceItem item;
  // The lead byte \x82 is the 73rd byte and its second half falls behind the cut, so 72 bytes
  // remain. The full title keeps everything.
  std::string title = std::string(72, 't') + "\x82\xA0" + "rest";
  ASSERT_TRUE(parseAnnounceItem("Title: " + title, "Bytes: 1 Date: 1995/03/07 10:23", &item));
  EXPECT_EQ(item.title, std::string(72, 't'));
  EXPECT_EQ(item.fullTitle, title);
}

}  // namespace
}  // namespace kobs
