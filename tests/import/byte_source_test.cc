// A file read at positions through FileBytes: every byte up to the end set (or the end of
// the file) comes out once, in order, whatever the buffer's size, however the file's
// length and the end compare with it, and when the file grows or is read again for a
// longer text; a read error ends the bytes with that error.
#include "import/byte_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/fault_env.h"
#include "support/memory_file.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

std::string readAll(FileBytes& bytes, size_t* pieces = nullptr) {
  std::string out;
  std::string_view piece;
  while (bytes.next(&piece)) {
    out.append(piece);
    if (pieces) ++*pieces;
  }
  return out;
}

std::string text(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

TEST(FileBytes, EveryByteUpToTheEndOnceWhateverTheBuffer) {
  constexpr uint64_t kNoEnd = UINT64_MAX;
  struct Case {
    const char* what;
    size_t fileSize;
    uint64_t start;
    uint64_t end;
    size_t bufferSize;
    size_t pieces;  // how many pieces the bytes come in
  };
  const Case cases[] = {
      {"a short file, no end set", 10, 0, kNoEnd, 1 << 16, 1},
      {"an empty file", 0, 0, kNoEnd, 1 << 16, 0},
      {"an end before the end of the file", 1000, 0, 300, 1 << 16, 1},
      {"an end behind the end of the file", 100, 0, 5000, 1 << 16, 1},
      {"a start inside the file", 1000, 400, kNoEnd, 1 << 16, 1},
      {"a file longer than the buffer", 1000, 0, kNoEnd, 300, 4},
      {"an end far beyond a small buffer", 1000, 0, 700, 300, 3},
  };
  for (const Case& c : cases) {
    testing::MemoryFile file(text(c.fileSize));
    FileBytes bytes(&file, c.start, c.bufferSize);
    if (c.end != kNoEnd) bytes.setEnd(c.end);
    size_t pieces = 0;
    const uint64_t end = std::min<uint64_t>(c.end, c.fileSize);
    EXPECT_EQ(readAll(bytes, &pieces), text(c.fileSize).substr(c.start, end - c.start)) << c.what;
    EXPECT_EQ(pieces, c.pieces) << c.what;
    EXPECT_TRUE(bytes.status().isOk()) << c.what;
  }
}

TEST(FileBytes, AFileThatGrowsOrIsReadAgainForALongerTextComesWhole) {
  testing::MemoryFile file(text(10));
  FileBytes bytes(&file, 0, 1 << 16);
  EXPECT_EQ(readAll(bytes), text(10));
  // Bytes written behind what was read are read on, though the buffer was sized before.
  std::string more = text(5000);
  ASSERT_TRUE(file.writeAt(10, more.data() + 10, more.size() - 10));
  EXPECT_EQ(readAll(bytes), more.substr(10));
  // Read again from the start for a longer text than the last: a scratch file used again.
  bytes.rewind();
  bytes.setEnd(20);
  EXPECT_EQ(readAll(bytes), more.substr(0, 20));
  bytes.rewind();
  bytes.setEnd(4000);
  EXPECT_EQ(readAll(bytes), more.substr(0, 4000));
}

TEST(FileBytes, AReadErrorEndsTheBytesWithIt) {
  testing::TempDir dir;
  testing::FaultEnv env;
  ASSERT_TRUE(writeWholeFile(env, dir.file("scratch.tmp"), text(3000)));
  env.failReadsFrom("scratch.tmp", 1000);
  std::unique_ptr<File> file;
  ASSERT_TRUE(env.openFile(dir.file("scratch.tmp"), OpenMode::kRead, &file));
  FileBytes bytes(file.get(), 0, 512);
  std::string got = readAll(bytes);
  EXPECT_EQ(got, text(3000).substr(0, got.size()));
  EXPECT_LE(got.size(), 1000u);
  EXPECT_EQ(bytes.status().code(), EIO);
}

}  // namespace
}  // namespace kobs
