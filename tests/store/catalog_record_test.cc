// The catalogue record's 82 columns, written and read back.
#include "store/catalog_record.h"

#include <gtest/gtest.h>

#include <string>

namespace kobs {
namespace {

// Checks that catalogue records survive format and parse, with fields padded by blanks to fixed
// widths and longer ones cut to fit. The expected records are built with pad, which needs text no
// longer than the width because the subtraction is unsigned.
std::string pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

TEST(CatalogRecordTest, FormatsColumnsAndReadsThemBack) {
  CatalogRecord r{"012pcla", "pc.lang", "\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80", ' '};
  // Name in columns 0 to 34, title in 36 to 70, file name in 72 to 78, flag in 79, then CR LF:
  // 35+1+35+1+7+1+2 = 82.
  std::string expected = pad("pc.lang", 35) + " " + pad("\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80", 35) + " " +
                         pad("012pcla", 7) + " " + "\r\n";
  ASSERT_EQ(expected.size(), 82u);
  EXPECT_EQ(r.format(), expected);
  EXPECT_EQ(CatalogRecord::parse(expected), r);
}

TEST(CatalogRecordTest, FullWidthNameKeepsItsSeparatingBlank) {
  std::string name(35, 'n');
  CatalogRecord r{"001mbox", name, "t", '*'};
  std::string rec = r.format();
  ASSERT_EQ(rec.size(), 82u);
  EXPECT_EQ(rec.substr(0, 35), name);
  EXPECT_EQ(rec[35], ' ');
  EXPECT_EQ(rec[36], 't');
  EXPECT_EQ(rec[79], '*');
  EXPECT_EQ(CatalogRecord::parse(rec), r);
}

TEST(CatalogRecordTest, OverlongFieldsAreCutSoTheRecordKeepsItsLength) {
  CatalogRecord r{"12345678", std::string(40, 'a'), std::string(40, 'b'), ' '};
  std::string rec = r.format();
  ASSERT_EQ(rec.size(), 82u);
  CatalogRecord back = CatalogRecord::parse(rec);
  EXPECT_EQ(back.boardName, std::string(35, 'a'));
  EXPECT_EQ(back.boardTitle, std::string(35, 'b'));
  EXPECT_EQ(back.fileName, "1234567");
}

TEST(CatalogRecordTest, MailboxIsKnownByItsNamePrefix) {
  EXPECT_TRUE((CatalogRecord{"", "mailbox.pcs01234", "", '*'}.isMailbox()));
  // The dot is part of the prefix, so the '*' flag does not make this one a mailbox.
  EXPECT_FALSE((CatalogRecord{"", "mailbox", "", '*'}.isMailbox()));
  EXPECT_FALSE((CatalogRecord{"", "pc.mailbox.x", "", ' '}.isMailbox()));
}

}  // namespace
}  // namespace kobs
