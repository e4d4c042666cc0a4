// The read-mark record: its layout, the widest numbers it holds and what it refuses.
#include "users/read_mark_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kobs {
namespace {

// The record is compared with a layout built here by hand, then read back through the static
// readers, so a field that shifts by one byte shows on either side.
TEST(ReadMarkRecord, LayoutAndWidestNumbersRoundTrip) {
  struct Case {
    std::string board;
    int32_t basenote, value;
  } cases[] = {
      {"fj.comp", 12, 4},
      {std::string(36, 'b'), 999999, 999999},  // every field at its widest
      {"x", 0, 0},
  };
  for (const Case& c : cases) {
    ReadMarkRecord r{c.board, c.basenote, c.value};
    std::string rec;
    ASSERT_TRUE(r.format(&rec)) << c.board;
    char expected[64];
    // 36 + 1 + 6 + 1 + 6 + 2 makes 52 bytes, which fits the buffer with its ending zero.
    std::snprintf(expected, sizeof expected, "%-36s %06d %06d\r\n", c.board.c_str(), c.basenote, c.value);
    EXPECT_EQ(rec, expected);
    EXPECT_EQ(ReadMarkRecord::basenoteOf(rec), c.basenote);
    EXPECT_EQ(ReadMarkRecord::valueOf(rec), c.value);
    std::string padded;
    ASSERT_TRUE(ReadMarkRecord::boardField(c.board, &padded));
    EXPECT_TRUE(ReadMarkRecord::belongsTo(rec, padded));
  }
}

TEST(ReadMarkRecord, RefusesWhatWouldShiftTheFields) {
  // A known text, so that the last check proves a refused format leaves its output alone.
  std::string rec = "untouched";
  // Each limit is passed by one: 37 bytes for 36, seven digits for six.
  EXPECT_FALSE((ReadMarkRecord{std::string(37, 'b'), 1, 1}.format(&rec)));
  EXPECT_FALSE((ReadMarkRecord{"b", 1000000, 1}.format(&rec)));
  EXPECT_FALSE((ReadMarkRecord{"b", 1, 1000000}.format(&rec)));
  EXPECT_FALSE((ReadMarkRecord{"b", -1, 1}.format(&rec)));
  EXPECT_EQ(rec, "untouched");
}

}  // namespace
}  // namespace kobs
