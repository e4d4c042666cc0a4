// Sorted insertion of a just-appended record and the append position past a Ctrl-Z.
#include "text/record_helpers.h"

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
      // Blank padding sorts before letters: "ab" belongs before "abc".
      {{"abc", "abd", "ab"}, {"ab", "abc", "abd"}},
  };
  for (const Case& c : cases) {
    MemoryFile f(recs(c.before));
    EXPECT_EQ(insertLastRecord(f, static_cast<int64_t>(c.before.size()), 6), 6u);
    EXPECT_EQ(f.contents(), recs(c.after)) << c.before.front() << c.before.back();
  }
}

TEST(InsertLastRecord, EqualRecordStaysBehindAndMovedRecordsAreWrittenOnce) {
  // b, c, c: the new c compares equal to the one before it and is written back at its own
  // place, with no record moved.
  MemoryFile equal(recs({"b", "c", "c"}));
  insertLastRecord(equal, 3, 6);
  EXPECT_EQ(equal.writes(), (std::vector<uint64_t>{12}));

  // b, c, d, a: c, d and b each move up one place, then a lands at 0.
  MemoryFile first(recs({"b", "c", "d", "a"}));
  insertLastRecord(first, 4, 6);
  EXPECT_EQ(first.contents(), recs({"a", "b", "c", "d"}));
  EXPECT_EQ(first.writes(), (std::vector<uint64_t>{18, 12, 6, 0}));
}

TEST(InsertLastRecord, LaterRecordsOfTheFileAreUntouched) {
  // Only the first count records take part; what lies behind them stays.
  MemoryFile f(recs({"b", "a", "z"}));
  insertLastRecord(f, 2, 6);
  EXPECT_EQ(f.contents(), recs({"a", "b", "z"}));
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
      }
    }
  }
}

}  // namespace
}  // namespace kobs
