// The unread mark of the list rows, in the order its rules are tested.
#include "browse/unread_mark.h"

#include <gtest/gtest.h>

namespace kobs {
namespace {

TEST(UnreadMarkTest, EachRuleInItsOrder) {
  struct Case {
    bool mailbox;
    int32_t basenote;
    char flag;
    int32_t mark;
    bool unread;
    char expected;
  };
  const Case cases[] = {
      {false, 5, ' ', 3, false, ' '},     {false, 5, '%', 3, false, '%'},    {false, 5, '@', 3, false, '@'},
      {false, 10000, '%', 3, false, '*'}, {false, 10003, ' ', 0, false, '*'}, {true, 5, '%', 3, false, ' '},
      {true, 10003, '@', 3, false, ' '},  {false, 5, '%', 10000, false, '-'}, {false, 10003, ' ', 10000, true, '-'},
      {true, 5, ' ', 10000, false, '-'},  {false, 5, '@', 3, true, '+'},     {false, 10003, ' ', 3, true, '+'},
      {true, 5, '%', 0, true, '+'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unreadMark(c.mailbox, c.basenote, c.flag, c.mark, c.unread), c.expected)
        << c.mailbox << " " << c.basenote << " '" << c.flag << "' " << c.mark << " " << c.unread;
  }
}

}  // namespace
}  // namespace kobs
