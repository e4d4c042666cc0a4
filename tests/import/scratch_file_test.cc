// The import's scratch file used again and again: each text is read back whole and alone,
// however long the texts before it were, and the file goes with the object.
#include "import/scratch_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace kobs {
namespace {

std::string readBack(ScratchFile& file) {
  std::string all, line;
  LineSource& lines = file.rewind();
  while (lines.read(&line)) all += line;
  return all;
}

TEST(ScratchFile, EachTextIsReadBackAloneAfterALongerOne) {
  testing::TempDir dir;
  {
    ScratchFile file(Env::host(), dir.prefix() + "readmail.tmp");
    ASSERT_TRUE(file.isOpen());
    const std::string texts[] = {std::string(300000, 'a') + "\r\nlong\r\n", "short\r\n", "", "x\r\ny"};
    for (const std::string& text : texts) {
      ASSERT_TRUE(file.empty());
      file.write(text);
      EXPECT_EQ(readBack(file), text);
      EXPECT_TRUE(file.status().isOk());
      // Read back a second time from the start, as a mail for two recipients is.
      EXPECT_EQ(readBack(file), text);
    }
  }
  EXPECT_FALSE(dir.exists("readmail.tmp"));
}

}  // namespace
}  // namespace kobs
