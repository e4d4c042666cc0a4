// Creating a file new (OpenMode::kCreateNew): owner-only, never over an existing name and
// never through a symbolic link, which is the guard of every scratch and work file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::TempDir;

TEST(CreateNew, MakesAnOwnerOnlyFile) {
  TempDir dir;
  std::unique_ptr<File> f;
  ASSERT_TRUE(Env::host().openFile(dir.file("work.tmp"), OpenMode::kCreateNew, &f).isOk());
  ASSERT_TRUE(f->writeAt(0, "ab", 2).isOk());
  struct stat st;
  ASSERT_EQ(::stat(dir.file("work.tmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CreateNew, RefusesAnExistingNameWhateverItsCaseAndLeavesItAlone) {
  TempDir dir;
  dir.write("WORK.TMP", "kept");
  std::unique_ptr<File> f;
  Status st = Env::host().openFile(dir.file("work.tmp"), OpenMode::kCreateNew, &f);
  EXPECT_FALSE(st.isOk());
  EXPECT_EQ(dir.read("WORK.TMP"), "kept");
}

TEST(CreateNew, NeverFollowsALinkPlacedUnderTheName) {
  TempDir dir;
  dir.write("target", "precious");
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("work.tmp").c_str()), 0);
  std::unique_ptr<File> f;
  EXPECT_FALSE(Env::host().openFile(dir.file("work.tmp"), OpenMode::kCreateNew, &f).isOk());
  EXPECT_EQ(dir.read("target"), "precious");
}

}  // namespace
}  // namespace kobs
