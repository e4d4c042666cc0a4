// The import's scratch file used again and again: each text is read back whole and alone,
// however long the texts before it were, held in memory or written to the file, and the
// file goes with the object.
#include "import/scratch_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // Texts longer than what is held in memory go to the file; the short ones between them
    // must not read what the long ones left there, nor the long ones what was held.
    const std::string texts[] = {std::string(300000, 'a') + "\r\nlong\r\n", "short\r\n", "", "x\r\ny",
                                 std::string(ScratchFile::kHeldBytes, 'b') + "\r\n", "held\r\n"};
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

// A text written line by line, where a line and its CR LF fit in memory, where the CR LF
// alone no longer does, and where the line itself spills to the file.
TEST(ScratchFile, LinesReadBackWithTheirLineEnds) {
  testing::TempDir dir;
  ScratchFile file(Env::host(), dir.prefix() + "readmail.tmp");
  ASSERT_TRUE(file.isOpen());
  const size_t held = ScratchFile::kHeldBytes;
  const std::vector<std::string> cases[] = {
      {"one", "", "two"},
      {std::string(held - 3, 'a')},
      {std::string(held - 2, 'b')},
      {std::string(held - 1, 'c'), "after"},
      {"short", std::string(held, 'd'), "after"},
  };
  for (const auto& lines : cases) {
    ASSERT_TRUE(file.empty());
    std::string expected;
    for (const std::string& line : lines) {
      file.writeLine(line);
      expected += line + "\r\n";
    }
    EXPECT_EQ(readBack(file), expected) << lines.front().size();
    EXPECT_TRUE(file.status().isOk());
  }
}

}  // namespace
}  // namespace kobs
