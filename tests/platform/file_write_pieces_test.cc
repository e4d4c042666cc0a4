// Writing many pieces one after the other in one call (File::writePiecesAt): more pieces than
// the host takes in one write, empty ones among them, at an offset inside an existing file;
// through the host's gathered write and through the one-by-one writes of other files.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::FaultEnv;
using testing::TempDir;

TEST(FileWritePieces, PiecesFollowEachOtherFromTheOffset) {
  TempDir dir;
  // 2500 pieces of 0 to 40 bytes, each of its own letters, so that a piece written twice,
  // skipped or out of place shows.
  std::vector<std::string> texts;
  for (int i = 0; i < 2500; ++i) texts.push_back(std::string(static_cast<size_t>(i % 41), static_cast<char>('a' + i % 26)));
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string joined;
  for (const std::string& t : texts) joined += t;

  FaultEnv other;
  struct Case {
    const char* what;
    Env* env;
  } cases[] = {{"host file", &Env::host()}, {"file of another kind", &other}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("to", "0123456789");
    std::unique_ptr<File> to;
    ASSERT_TRUE(c.env->openFile(dir.file("to"), OpenMode::kReadWrite, &to).isOk());
    ASSERT_TRUE(to->writePiecesAt(4, pieces).isOk());
    ASSERT_TRUE(to->writePiecesAt(4 + joined.size(), {}).isOk());
    to.reset();
    EXPECT_EQ(dir.read("to"), "0123" + joined);
  }
}

TEST(FileWritePieces, FullDiskFailsTheWrite) {
  TempDir dir;
  FaultEnv env;
  std::unique_ptr<File> to;
  ASSERT_TRUE(env.openFile(dir.file("to"), OpenMode::kCreateTruncate, &to).isOk());
  env.setWriteBudget(50);
  std::string piece(30, 'x');
  EXPECT_FALSE(to->writePiecesAt(0, {piece, piece, piece}).isOk());
}

}  // namespace
}  // namespace kobs
