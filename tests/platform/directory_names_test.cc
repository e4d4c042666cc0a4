// The kept names of host directories: case-folded lookup, changes by another program seen
// through the directory's modification time, this process's own changes applied at once.
#include "platform/directory_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos_path.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::TempDir;

DirectoryNames folded() {
  return DirectoryNames([](const std::string& e) { return std::vector<std::string>{lowerAsciiCase(e)}; });
}

// Gives the directory a time long past, so that any later change moves it.
void ageDirectory(const std::string& dir) {
  timespec times[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

TEST(DirectoryNames, FindsNamesWhateverTheirCase) {
  TempDir dir;
  dir.write("NoteFile.KOB", "");
  DirectoryNames names = folded();
  std::string found;
  ASSERT_TRUE(names.find(dir.path(), "notefile.kob", &found));
  EXPECT_EQ(found, "NoteFile.KOB");
  EXPECT_FALSE(names.find(dir.path(), "missing.kob", &found));
  EXPECT_FALSE(names.find(dir.file("no such directory"), "x", &found));
}

TEST(DirectoryNames, ChangesOfAnotherProgramAreSeen) {
  TempDir dir;
  dir.write("old.txt", "");
  DirectoryNames names = folded();
  std::string found;
  ageDirectory(dir.path());
  EXPECT_FALSE(names.find(dir.path(), "new.txt", &found));
  dir.write("NEW.TXT", "");  // not through the names: as another program would
  ASSERT_TRUE(names.find(dir.path(), "new.txt", &found));
  EXPECT_EQ(found, "NEW.TXT");

  ageDirectory(dir.path());
  EXPECT_TRUE(names.find(dir.path(), "old.txt", &found));
  std::filesystem::remove(dir.file("old.txt"));
  EXPECT_FALSE(names.find(dir.path(), "old.txt", &found));

  // A directory put in the place of the one read is read afresh.
  ageDirectory(dir.path());
  EXPECT_TRUE(names.find(dir.path(), "new.txt", &found));
  std::filesystem::rename(dir.path(), dir.path() + ".away");
  std::filesystem::create_directory(dir.path());
  testing::writeHostFile(dir.file("Other"), "");
  ageDirectory(dir.path());
  EXPECT_FALSE(names.find(dir.path(), "new.txt", &found));
  EXPECT_TRUE(names.find(dir.path(), "other", &found));
  std::filesystem::remove_all(dir.path() + ".away");
}

TEST(DirectoryNames, OwnChangesAreAppliedAtOnce) {
  TempDir dir;
  DirectoryNames names = folded();
  std::string found;
  EXPECT_FALSE(names.find(dir.path(), "mark.tmp", &found));
  dir.write("Mark.tmp", "");
  names.added(dir.path(), "Mark.tmp");
  ASSERT_TRUE(names.find(dir.path(), "mark.tmp", &found));
  EXPECT_EQ(found, "Mark.tmp");
  std::filesystem::remove(dir.file("Mark.tmp"));
  names.removed(dir.path(), "Mark.tmp");
  EXPECT_FALSE(names.find(dir.path(), "mark.tmp", &found));

  // Two names that differ only in case: removing one leaves the other to be found.
  dir.write("Twin.kob", "");
  names.added(dir.path(), "Twin.kob");
  dir.write("TWIN.KOB", "");
  names.added(dir.path(), "TWIN.KOB");
  std::filesystem::remove(dir.file("Twin.kob"));
  names.removed(dir.path(), "Twin.kob");
  ASSERT_TRUE(names.find(dir.path(), "twin.kob", &found));
  EXPECT_EQ(found, "TWIN.KOB");
}

}  // namespace
}  // namespace kobs
