// The kept names of host directories: case-folded lookup, changes by another program seen
// through the directory's modification time, this process's own changes applied at once,
// and an owned directory read afresh once no longer owned.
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

// The entry found under key, "" for none, "<no directory>" when the directory is not read.
std::string lookup(DirectoryNames& names, const std::string& dir, const std::string& key) {
  std::string entry;
  switch (names.find(dir, key, key, &entry)) {
    case DirectoryNames::Found::kEntry: return entry;
    case DirectoryNames::Found::kNoEntry: return "";
    case DirectoryNames::Found::kNoDirectory: return "<no directory>";
  }
  return "?";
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
  EXPECT_EQ(lookup(names, dir.path(), "notefile.kob"), "NoteFile.KOB");
  EXPECT_EQ(lookup(names, dir.path(), "missing.kob"), "");
  EXPECT_EQ(lookup(names, dir.file("no such directory"), "x"), "<no directory>");
}

TEST(DirectoryNames, ChangesOfAnotherProgramAreSeen) {
  TempDir dir;
  dir.write("old.txt", "");
  DirectoryNames names = folded();
  ageDirectory(dir.path());
  EXPECT_EQ(lookup(names, dir.path(), "new.txt"), "");
  dir.write("NEW.TXT", "");  // not through the names: as another program would
  EXPECT_EQ(lookup(names, dir.path(), "new.txt"), "NEW.TXT");

  ageDirectory(dir.path());
  EXPECT_NE(lookup(names, dir.path(), "old.txt"), "");
  std::filesystem::remove(dir.file("old.txt"));
  EXPECT_EQ(lookup(names, dir.path(), "old.txt"), "");

  // A directory put in the place of the one read is read afresh.
  ageDirectory(dir.path());
  EXPECT_NE(lookup(names, dir.path(), "new.txt"), "");
  std::filesystem::rename(dir.path(), dir.path() + ".away");
  std::filesystem::create_directory(dir.path());
  testing::writeHostFile(dir.file("Other"), "");
  ageDirectory(dir.path());
  EXPECT_EQ(lookup(names, dir.path(), "new.txt"), "");
  EXPECT_NE(lookup(names, dir.path(), "other"), "");
  std::filesystem::remove_all(dir.path() + ".away");
}

// In a directory looked at for every lookup and in one owned, where the kept names alone
// answer, alike.
TEST(DirectoryNames, OwnChangesAreAppliedAtOnce) {
  for (bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "owned" : "looked at");
    TempDir dir;
    DirectoryNames names = folded();
    if (owned) names.own(dir.path());
    EXPECT_EQ(lookup(names, dir.path(), "mark.tmp"), "");
    dir.write("Mark.tmp", "");
    names.added(dir.path(), "Mark.tmp");
    EXPECT_EQ(lookup(names, dir.path(), "mark.tmp"), "Mark.tmp");
    std::filesystem::remove(dir.file("Mark.tmp"));
    names.removed(dir.path(), "Mark.tmp");
    EXPECT_EQ(lookup(names, dir.path(), "mark.tmp"), "");

    // Two names that differ only in case: the one asked for is preferred, and removing
    // one leaves the other to be found.
    dir.write("Twin.kob", "");
    names.added(dir.path(), "Twin.kob");
    dir.write("TWIN.KOB", "");
    names.added(dir.path(), "TWIN.KOB");
    for (const char* preferred : {"Twin.kob", "TWIN.KOB"}) {
      std::string entry;
      ASSERT_EQ(names.find(dir.path(), "twin.kob", preferred, &entry), DirectoryNames::Found::kEntry);
      EXPECT_EQ(entry, preferred);
    }
    std::filesystem::remove(dir.file("Twin.kob"));
    names.removed(dir.path(), "Twin.kob");
    EXPECT_EQ(lookup(names, dir.path(), "twin.kob"), "TWIN.KOB");
    if (owned) names.disown(dir.path());
  }
}

// Whatever changed while the directory was owned, even within the clock tick of its last
// reading, is seen once it is no longer owned.
TEST(DirectoryNames, AnOwnedDirectoryIsReadAgainOnceNoLongerOwned) {
  TempDir dir;
  DirectoryNames names = folded();
  names.own(dir.path());
  names.own(dir.path());  // two holders
  ageDirectory(dir.path());
  EXPECT_EQ(lookup(names, dir.path(), "other.kob"), "");
  dir.write("OTHER.KOB", "");  // against the owner's rule, leaving the time as it was
  ageDirectory(dir.path());
  names.disown(dir.path());
  names.disown(dir.path());
  EXPECT_EQ(lookup(names, dir.path(), "other.kob"), "OTHER.KOB");
}

}  // namespace
}  // namespace kobs
