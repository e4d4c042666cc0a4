// Copying a byte range from one open file into another (File::copyTo): between two host
// files (the host's own copy), and through the plain read and write copy when the target is
// no host file or reads come back short.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::FaultEnv;
using testing::TempDir;

std::string pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

TEST(FileCopy, CopiesTheRangeToTheOffsetAndStopsAtTheEndOfTheSource) {
  TempDir dir;
  const std::string source = pattern(300000);
  dir.write("from", source);
  dir.write("to", "0123456789");
  FaultEnv shortReads;
  shortReads.setShortReads(1000);
  struct Case {
    const char* what;
    Env* fromEnv;
    Env* toEnv;
  } cases[] = {
      {"host to host", &Env::host(), &Env::host()},
      {"host to a file of another kind", &Env::host(), &shortReads},
      {"short reads", &shortReads, &shortReads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("to", "0123456789");
    std::unique_ptr<File> from, to;
    ASSERT_TRUE(c.fromEnv->openFile(dir.file("from"), OpenMode::kRead, &from).isOk());
    ASSERT_TRUE(c.toEnv->openFile(dir.file("to"), OpenMode::kReadWrite, &to).isOk());

    uint64_t copied = 0;
    ASSERT_TRUE(from->copyTo(1234, 200000, *to, 4, &copied).isOk());
    EXPECT_EQ(copied, 200000u);
    // Asked for more than is left: what is there.
    ASSERT_TRUE(from->copyTo(299990, 50, *to, 4 + 200000, &copied).isOk());
    EXPECT_EQ(copied, 10u);
    to.reset();

    EXPECT_EQ(dir.read("to"), "0123" + source.substr(1234, 200000) + source.substr(299990));
  }
}

TEST(FileCopy, FullDiskFailsTheCopy) {
  TempDir dir;
  dir.write("from", pattern(100000));
  FaultEnv env;
  std::unique_ptr<File> from, to;
  ASSERT_TRUE(Env::host().openFile(dir.file("from"), OpenMode::kRead, &from).isOk());
  ASSERT_TRUE(env.openFile(dir.file("to"), OpenMode::kCreateTruncate, &to).isOk());
  env.setWriteBudget(5000);
  uint64_t copied = 0;
  EXPECT_FALSE(from->copyTo(0, 100000, *to, 0, &copied).isOk());
  EXPECT_LT(copied, 100000u);
}

}  // namespace
}  // namespace kobs
