// New board file names: numbering, letters, safe characters, the 7-character limit.
#include "store/board_file_name.h"

#include <gtest/gtest.h>

namespace kobs {
namespace {

TEST(BoardFileNameTest, NumberAndLetters) {
  struct Case {
    int64_t number;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {12, "pc.lang", "012pcla"},
      {1, "general", "001ge"},            // no '.': the name's first two only
      {5, "a.b.cd", "005a_cd"},           // the last "." counts; "." itself is no safe character
      {7, "x", "007x"},
      {999, "pc.lang", "999pcla"},
      {1000, "pc.lang", "1000pcl"},       // past 999 the letters make room
      {123456, "pc.lang", "123456p"},
      {1234567, "pc.lang", "1234567"},
      {12345678, "pc.lang", ""},          // no name can hold the number
      {3, "\x95\x5C.\x83\x5C", "003____"},  // Shift-JIS bytes, 0x5C trail bytes included
      {4, "a b.c\\d", "004a_c_"},
      {0, "pc.lang", "000pcla"},
      {-5, "pc.lang", "000pcla"},         // a number below 0 counts as 0
      {99, "pc.lang", "099pcla"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boardFileName(c.number, c.name), c.expected) << c.number << " " << c.name;
  }
}

}  // namespace
}  // namespace kobs
