// Line reading over a File as fgets gives it: lines with their line feed, long lines in
// pieces, a last line without one, across buffer boundaries.
#include "platform/buffered_io.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_file.h"

namespace kobs {
namespace {

// Collects pieces until readLine reports the end of the contents; no piece is longer than
// maxBytes, its line feed included.
std::vector<std::string> lines(const std::string& contents, size_t maxBytes, size_t bufferSize) {
  testing::MemoryFile f(contents);
  SequentialReader in(&f, 0, bufferSize);
  std::vector<std::string> out;
  std::string line;
  while (in.readLine(&line, maxBytes)) out.push_back(line);
  return out;
}

TEST(SequentialReader, ReadsLinesAsFgets) {
  using V = std::vector<std::string>;
  // The expected pieces are the same whether a line spans several 16-byte buffers or all the
  // contents fit in one.
  for (size_t buffer : {16u, 1u << 20}) {
    EXPECT_EQ(lines("ab\r\ncd\r\n", 79, buffer), (V{"ab\r\n", "cd\r\n"}));
    EXPECT_EQ(lines("ab\r\nlast", 79, buffer), (V{"ab\r\n", "last"}));
    EXPECT_EQ(lines("", 79, buffer), V{});
    EXPECT_EQ(lines("\n\n", 79, buffer), (V{"\n", "\n"}));
    EXPECT_EQ(lines("abcdefgh\n", 3, buffer), (V{"abc", "def", "gh\n"}));
    // The limit is used up by "abc", so the line feed comes as a piece of its own.
    EXPECT_EQ(lines("abc\n", 3, buffer), (V{"abc", "\n"}));
    // The explicit lengths keep the NUL, which must not end a line.
    EXPECT_EQ(lines(std::string("a\0b\nc", 5), 79, buffer), (V{std::string("a\0b\n", 4), "c"}));
    std::string longLine(40, 'x');
    EXPECT_EQ(lines(longLine + "\n" + longLine, 100, buffer), (V{longLine + "\n", longLine}));
  }
}

TEST(SequentialReader, StartsAtAPositionAndTracksIt) {
  testing::MemoryFile f("skip\nkeep\nmore\n");
  SequentialReader in(&f, 5, 16);
  std::string line;
  ASSERT_TRUE(in.readLine(&line, 79));
  EXPECT_EQ(line, "keep\n");
  // Start 5 plus the 5 bytes of "keep\n": the position counts bytes handed out, though a 16-byte
  // buffer has room for the rest of the file.
  EXPECT_EQ(in.position(), 10u);
}

}  // namespace
}  // namespace kobs
