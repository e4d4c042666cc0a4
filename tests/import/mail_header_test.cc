// The mail listing and mail header parsers.
#include "import/mail_header.h"

#include <gtest/gtest.h>

namespace kobs {
namespace {

// An unknown or empty name gives 0 instead of failing, and the mail date then shows that 0 as
// month "00". A lone "J" matches neither January nor June and comes out as 7.
TEST(MonthFromName, EveryMonthAndUnknown) {
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(monthFromName(names[m - 1]), m) << names[m - 1];
  EXPECT_EQ(monthFromName("Xyz"), 0);
  EXPECT_EQ(monthFromName(""), 0);
  EXPECT_EQ(monthFromName("J"), 7);  // reads nothing beyond the text
}

TEST(MailSender, DateTimeAuthorAndHandleFromFromLine) {
  // The date is rearranged from "Mar 07 ... 1995" to year/month/day with a two-digit year, and the
  // seconds are dropped from the time.
  MailSender s = parseMailSender("From abc12345 Tue Mar 07 22:15:09 1995", "From: abc12345 (Taro Yamada)");
  EXPECT_EQ(s.author, "abc12345");
  EXPECT_EQ(s.date, "95/03/07");
  EXPECT_EQ(s.time, "22:15");
  EXPECT_EQ(s.handle, "Taro Yamada");
}

TEST(MailSender, InternetSenderTakesHandleFromAddress) {
  // For an author that is an address, the name in parentheses on the second line is not used.
  MailSender s = parseMailSender("From someone.with.a.long.name@example.com Sat Dec 31 01:02:03 1994",
                                 "From: whatever (ignored)");
  EXPECT_EQ(s.author, "someone.with.a.long.name@example.com");
  EXPECT_EQ(s.handle, "someone.with.a.lon");  // cut to 18
  EXPECT_EQ(s.date, "94/12/31");
}

TEST(MailSender, HandleCutInsideADoubleByteCharacterLosesTheWholeCharacter) {
  // 17 letters and a two-byte character make 19 bytes. A plain cut at 18 would keep the lead byte
  // 0x8A alone, so that byte goes too and 17 remain.
  MailSender s = parseMailSender("From abc12345 Tue Mar 07 22:15:09 1995",
                                 "From: abc12345 (" + std::string(17, 'h') + "\x8A\xBF)");
  EXPECT_EQ(s.handle, std::string(17, 'h'));
}

TEST(MailSender, UnknownMonthAndShortOrMissingLines) {
  // Only the month falls back to zero; the year and day around it are still read.
  EXPECT_EQ(parseMailSender("From abc12345 Tue Xxx 07 22:15:09 1995", "").date, "95/00/07");
  // A line too short for a date still yields its author, while date and time take their zero
  // forms.
  MailSender shortLine = parseMailSender("From abc", "From: abc");
  EXPECT_EQ(shortLine.date, "00/00/00");
  EXPECT_EQ(shortLine.time, "00:00");
  EXPECT_EQ(shortLine.author, "abc");
  EXPECT_EQ(shortLine.handle, "");
  MailSender none = parseMailSender("", "");
  EXPECT_EQ(none.date, "00/00/00");
  EXPECT_EQ(none.author, "");
}

TEST(RecipientTokens, CommaAndBlankSeparatedAndShortTokenEnds) {
  // The second argument is where the scan starts: 3 steps over "To:" or "Cc:", and 0 suits a
  // continuation line, whose leading blanks are skipped.
  EXPECT_EQ(recipientTokens("To: abc12345, xyz98765", 3), (std::vector<std::string>{"abc12345", "xyz98765"}));
  // A short first token ends the scan of the line.
  EXPECT_EQ(recipientTokens("To: abc abc12345", 3), std::vector<std::string>{});
  EXPECT_EQ(recipientTokens("    abc12345@ascii-net.or.jp", 0),
            std::vector<std::string>{"abc12345@ascii-net.or.jp"});
  std::string longToken(50, 'q');
  // A token of 50 characters is cut to 40, not dropped.
  EXPECT_EQ(recipientTokens("Cc: " + longToken, 3), std::vector<std::string>{std::string(40, 'q')});
}

TEST(MailList, ParsesNumberAndSizeBehindTheSender) {
  // " 番号 差出人   差出日時 ..." columns: number at 2, sender from 6, size 22 bytes behind
  // the first non-blank after the sender column.
  std::string line = std::string("   3  abc12345   ") + "95/03/07 22:15     12/" + "  456 subject";
  MailListEntry e;
  // The date starts at offset 17, the first non-blank after the sender, so the size is read from
  // 17 + 22 = 39, where "  456" begins.
  ASSERT_TRUE(parseMailListLine(line, &e));
  EXPECT_EQ(e.number, 3);
  EXPECT_EQ(e.size, 456);
  EXPECT_TRUE(e.pending);
  EXPECT_FALSE(parseMailListLine("  --- end ---", &e));
  EXPECT_FALSE(parseMailListLine("", &e));

  MailList list;
  // Number 3 is listed twice, and the search must pass over the entry that is not pending to reach
  // the one of size 20.
  list.entries = {{3, 10, false}, {3, 20, true}, {4, 30, true}};
  ASSERT_NE(list.findPending(3), nullptr);
  EXPECT_EQ(list.findPending(3)->size, 20);
  EXPECT_EQ(list.findPending(5), nullptr);
}

}  // namespace
}  // namespace kobs
