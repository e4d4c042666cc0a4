// Sorted insertion of a just-appended record, the append position past a Ctrl-Z, and the
// fields read from records.
#include "text/record_helpers.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_file.h"
#include "text/sjis.h"

namespace kobs {
namespace {

using testing::MemoryFile;

// A record of the given key, blank-padded to 4 bytes and ended by CR LF: 6 bytes.
std::string rec(const std::string& key) {
  std::string r = key;
  r.resize(4, ' ');
  return r + "\r\n";
}

std::string recs(const std::vector<std::string>& keys) {
  std::string s;
  for (const std::string& k : keys) s += rec(k);
  return s;
}

TEST(InsertLastRecord, MovesTheLastRecordToItsPlace) {
  struct Case { std::vector<std::string> before, after; } cases[] = {
      {{"b", "d", "c"}, {"b", "c", "d"}},
      {{"b", "c", "a"}, {"a", "b", "c"}},
      {{"b", "c", "e"}, {"b", "c", "e"}},
      {{"a"}, {"a"}},
      {{"b", "c", "d", "a"}, {"a", "b", "c", "d"}},
      // Blank padding sorts before letters: "ab" belongs before "abc".
      {{"abc", "abd", "ab"}, {"ab", "abc", "abd"}},
  };
  for (const Case& c : cases) {
    std::string records = recs(c.before);
    insertLastRecord(records, 6);
    EXPECT_EQ(records, recs(c.after)) << c.before.front() << c.before.back();
  }
}

TEST(InsertLastRecord, EqualRecordsKeepTheirOrderAndZeroBytesEndTheComparedText) {
  // The new "c" stays behind the stored one: tell them apart by what follows a zero byte.
  std::string records = rec("b") + std::string("c\0x \r\n", 6) + std::string("c\0y \r\n", 6);
  std::string expected = records;
  insertLastRecord(records, 6);
  EXPECT_EQ(records, expected);
  std::string empty;
  insertLastRecord(empty, 6);
  EXPECT_EQ(empty, "");
}

TEST(SeekAppend, StepsOntoAFinalCtrlZ) {
  struct Case { std::string contents; uint64_t position; } cases[] = {
      {"", 0}, {"abc", 3}, {"abc\x1A", 3}, {"\x1A", 0}, {"a\x1A\x1A", 2}, {"\x1A" "bc", 3}};
  for (const Case& c : cases) {
    MemoryFile f(c.contents);
    EXPECT_EQ(seekAppend(f), c.position) << c.contents;
  }

  MemoryFile f("abc\x1A");
  uint64_t at = seekAppend(f);
  ASSERT_TRUE(f.writeAt(at, "d", 1));
  EXPECT_EQ(f.contents(), "abcd");
}

}  // namespace
}  // namespace kobs

namespace kobs {
namespace {

// The quick path of plain ASCII fields gives what trimming gives, for every byte value at
// every place of a field (the eight-byte steps and the tail alike).
TEST(TextFieldTest, PlainFieldsReadAsTrimmedOnes) {
  for (size_t width : {5u, 8u, 18u, 73u}) {
    for (size_t at = 0; at < width; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string field(width, 'a');
        field[at] = static_cast<char>(b);
        if (at + 2 < width) field[width - 1] = ' ';
        EXPECT_EQ(textField("xx" + field, 2, width), trimmed(field)) << width << " " << at << " " << b;
        // A text padded with blanks, the byte at its end or among the blanks behind it.
        std::string padded = std::string(at, 'a') + std::string(width - at, ' ');
        padded[at] = static_cast<char>(b);
        if (at > 3) padded[at / 2] = static_cast<char>(b);
        EXPECT_EQ(textField("xx" + padded + "yy", 2, width), trimmed(padded)) << width << " " << at << " " << b;
      }
    }
  }
}

// The number at the start of a field against its definition (the digits read one by one
// up to the first other byte or the limit), for fields of every length around the eight
// bytes read at once, digit runs of every length and every byte that may end them.
TEST(LeadingNumber, AgreesWithReadingDigitByDigit) {
  std::mt19937 rng(611);
  const char enders[] = {' ', '/', ':', '\0', '\x80', '\xff', '0' - 1, '9' + 1, 'a'};
  for (int round = 0; round < 200000; ++round) {
    std::string field;
    const size_t digits = rng() % 22;
    for (size_t i = 0; i < digits; ++i) field += static_cast<char>('0' + rng() % 10);
    if (rng() % 4 != 0) field += enders[rng() % sizeof enders];
    for (size_t n = rng() % 10; n > 0; --n) field += static_cast<char>(rng() % 256);
    const size_t limit = round % 3 == 0 ? 6 : 18;
    int64_t want = 0;
    for (size_t i = 0; i < field.size() && i < limit && field[i] >= '0' && field[i] <= '9'; ++i) {
      want = want * 10 + (field[i] - '0');
    }
    ASSERT_EQ(leadingNumber(field, limit), want) << ::testing::PrintToString(field) << " " << limit;
  }
  EXPECT_EQ(leadingNumber("000123 "), 123);
  EXPECT_EQ(leadingNumber("99999999"), 99999999);
  EXPECT_EQ(leadingNumber("123456789012345678901"), 123456789012345678);
  EXPECT_EQ(leadingNumber(" 12345678"), 0);
}

}  // namespace
}  // namespace kobs
