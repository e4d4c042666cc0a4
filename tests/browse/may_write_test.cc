// Who may respond to the current basenote.
#include "browse/may_write.h"

#include <gtest/gtest.h>

#include "store/note_store.h"

namespace kobs {
namespace {

TEST(MayWriteTest, FlagsAndArchiveNotesDecide) {
  Config config;
  NoteStore store(Env::host(), config);
  struct Case {
    int32_t number;
    char flag;
    const char* user;
    int expected;
  };
  const Case cases[] = {
      {5, ' ', "pcs00002", 1},  {5, '@', "pcs00001", 1}, {5, '@', "pcs00002", 0}, {5, '@', "pcs0000", 0},
      {5, '%', "pcs00001", 0},  {10000, ' ', "pcs00001", 0}, {10003, '@', "pcs00001", 0},
  };
  for (const Case& c : cases) {
    store.currentIndex = IndexRecord{c.number, "95/03/07", "pcs00001", 0, "title", c.flag};
    EXPECT_EQ(mayWrite(store, c.user), c.expected) << c.number << c.flag << c.user;
  }
}

}  // namespace
}  // namespace kobs
