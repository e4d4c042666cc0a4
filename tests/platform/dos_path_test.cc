// DOS-style paths on the host: separators that are not Shift-JIS trail bytes, file names
// found whatever their case, wildcard tests.
#include "platform/dos_path.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/locale.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::TempDir;

// "表" in Shift-JIS is 0x95 0x5C: its trail byte is a backslash.
const std::string kOmote = "\x95\x5C";

TEST(DosPath, SeparatorsSkipTrailBytes) {
  EXPECT_EQ(dosToHostSeparators("log\\notefile.kob"), "log/notefile.kob");
  EXPECT_EQ(dosToHostSeparators("a/b\\c"), "a/b/c");
  EXPECT_EQ(dosToHostSeparators("d\\" + kOmote + "\\x"), "d/" + kOmote + "/x");
  EXPECT_EQ(dosToHostSeparators(kOmote + kOmote), kOmote + kOmote);

  EXPECT_EQ(lastPathSeparator("log\\" + kOmote), 3u);
  EXPECT_EQ(lastPathSeparator("a\\b/c"), 3u);
  EXPECT_EQ(lastPathSeparator(kOmote), std::string::npos);
}

TEST(DosPath, WildcardMatch) {
  struct Case { const char* pattern; const char* name; bool match; } cases[] = {
      {"*.kob", "001PCGEI.KOB", true}, {"001pcgei.kob", "001PCGEI.KOB", true},
      {"00?pcgei.*", "001PCGEI.KOB", true}, {"x*.kob", "001PCGEI.KOB", false},
      {"*", "", true}, {"?", "", false}, {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},
      {"kobs????.tmp", "kobs0001.tmp", true}, {"kobs????.tmp", "kobs001.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(HostEnv, OpensExistingFilesWhateverTheirCase) {
  TempDir dir;
  dir.makeDir("LOG");
  dir.makeDir("USR");
  dir.write("LOG/NOTEFILE.KOB", "catalogue");
  dir.write("USR/USERFILE.KOB", "users");
  Env& env = Env::host();
  std::string contents;
  ASSERT_TRUE(readWholeFile(env, dir.prefix() + "log\\notefile.kob", &contents));
  EXPECT_EQ(contents, "catalogue");
  ASSERT_TRUE(readWholeFile(env, dir.prefix() + "usr\\UserFile.kob", &contents));
  EXPECT_EQ(contents, "users");
  EXPECT_TRUE(env.fileExists(dir.prefix() + "Log\\NoteFile.Kob"));
  EXPECT_TRUE(env.anyFileMatches(dir.prefix() + "log\\*.kob"));
  EXPECT_FALSE(env.anyFileMatches(dir.prefix() + "log\\*.tmp"));

  // A new file goes into the existing directory, with the case the program gives.
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.openFile(dir.prefix() + "log\\001pcgei.kob", OpenMode::kReadWriteCreate, &f));
  f.reset();
  EXPECT_TRUE(dir.exists("LOG/001pcgei.kob"));
  EXPECT_FALSE(dir.exists("log"));
}

// The host's names, sorted: what a directory holds.
std::vector<std::string> hostNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// In the store's directory while the store's lock is held there, where the names read once
// answer the lookups, as in any other directory.
TEST(HostEnv, EveryOperationFindsTheNameWhateverItsCaseLockedOrNot) {
  using Names = std::vector<std::string>;
  // The directory in another case than the program names it, and in the same.
  for (const char* hostLogName : {"LOG", "log"}) {
    const std::string hostLog = hostLogName;
    for (bool locked : {false, true}) {
      SCOPED_TRACE(hostLog + (locked ? ", locked" : ", not locked"));
      TempDir dir;
      dir.makeDir(hostLog);
      dir.write(hostLog + "/001PCTON.KOB", "notes");
      Env& env = Env::host();
      const std::string log = dir.prefix() + "log\\";
      std::unique_ptr<FileLock> lock;
      if (locked) {
        ASSERT_TRUE(env.lockFile(log + "kobs.lck", &lock));
      }
      const Names lockName = locked ? Names{"kobs.lck"} : Names{};
      auto held = [&](Names names) {
        names.insert(names.end(), lockName.begin(), lockName.end());
        std::sort(names.begin(), names.end());
        return names;
      };

      std::string contents;
      ASSERT_TRUE(readWholeFile(env, log + "001pcton.kob", &contents));
      EXPECT_EQ(contents, "notes");
      EXPECT_TRUE(env.fileExists(dir.prefix() + "Log\\001PcToN.kob"));
      EXPECT_FALSE(env.fileExists(log + "001pctou.tmp"));

      // Made once with the case given, then found under any other.
      std::unique_ptr<File> f;
      ASSERT_TRUE(env.openFile(log + "001pctoi.kob", OpenMode::kReadWriteCreate, &f));
      ASSERT_TRUE(f->writeAt(0, "index", 5));
      f.reset();
      ASSERT_TRUE(env.openFile(log + "001PCTOI.KOB", OpenMode::kReadWriteCreate, &f));
      f.reset();
      EXPECT_TRUE(env.fileExists(log + "001PCTOI.kob"));
      EXPECT_EQ(env.openFile(log + "001PCTOI.kob", OpenMode::kCreateNew, &f).code(), EEXIST);
      EXPECT_EQ(hostNames(dir.file(hostLog)), held({"001PCTON.KOB", "001pctoi.kob"}));

      // A rename replaces the file of the same DOS name, keeping the host's name for it.
      ASSERT_TRUE(env.renameFile(log + "001PCTOI.kob", log + "001pcton.kob"));
      EXPECT_EQ(hostNames(dir.file(hostLog)), held({"001PCTON.KOB"}));
      EXPECT_EQ(dir.read(hostLog + "/001PCTON.KOB"), "index");
      EXPECT_FALSE(env.fileExists(log + "001pctoi.kob"));
      EXPECT_TRUE(env.syncDirectoryOf(log + "001pcton.kob"));

      ASSERT_TRUE(env.removeFile(log + "001pcton.KOB"));
      EXPECT_FALSE(env.fileExists(log + "001PCTON.KOB"));
      EXPECT_EQ(env.removeFile(log + "001pcton.kob").code(), ENOENT);
      EXPECT_EQ(env.openFile(log + "001pcton.kob", OpenMode::kReadWrite, &f).code(), ENOENT);
      EXPECT_EQ(hostNames(dir.file(hostLog)), held({}));
      for (const char* self : {"", ".", ".."}) {
        EXPECT_EQ(env.openFile(log + self, OpenMode::kRead, &f).code(), EISDIR) << self;
        EXPECT_FALSE(env.fileExists(log + self)) << self;
      }
      ASSERT_TRUE(env.createDirectory(log + "SUB.KOB"));
      EXPECT_FALSE(env.fileExists(log + "sub.kob"));  // there, but no file
    }
  }
}

// The lock's directory is looked at again once the lock is gone, or once a command this
// process ran has ended: what another program put there meanwhile is found.
TEST(HostEnv, NoNamesAreLeftOutOfDateByALockReleasedOrACommandRun) {
  for (bool command : {false, true}) {
    SCOPED_TRACE(command ? "command run" : "lock released");
    TempDir dir;
    dir.makeDir("log");
    Env& env = Env::host();
    std::unique_ptr<FileLock> lock;
    ASSERT_TRUE(env.lockFile(dir.prefix() + "log\\kobs.lck", &lock));
    EXPECT_FALSE(env.fileExists(dir.prefix() + "log\\late.kob"));
    EXPECT_FALSE(env.fileExists(dir.prefix() + "log\\LATE.tmp"));
    if (command) {
      ASSERT_EQ(env.runCommand("touch '" + dir.file("log/LATE.KOB") + "' '" + dir.file("log/LATE.tmp") + "'"), 0);
    } else {
      lock.reset();
      dir.write("log/LATE.KOB", "x");
      dir.write("log/LATE.tmp", "x");
    }
    EXPECT_TRUE(env.fileExists(dir.prefix() + "log\\late.kob"));
    EXPECT_TRUE(env.fileExists(dir.prefix() + "log\\LATE.tmp"));
    std::unique_ptr<File> f;
    EXPECT_EQ(env.openFile(dir.prefix() + "log\\late.tmp", OpenMode::kCreateNew, &f).code(), EEXIST);
  }
}

// Out of file handles, an open says so (the store then closes the boards it keeps open
// and tries again), whether the name is there, missing, or in a locked directory; nothing
// is made by the failed attempt.
TEST(HostEnv, AnOpenOutOfFileHandlesSaysSo) {
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "not locked");
    TempDir dir;
    dir.makeDir("log");
    dir.write("log/001PCTON.KOB", "notes");
    Env& env = Env::host();
    const std::string log = dir.prefix() + "log\\";
    std::unique_ptr<FileLock> lock;
    if (locked) {
      ASSERT_TRUE(env.lockFile(log + "kobs.lck", &lock));
    }
    EXPECT_FALSE(env.fileExists(log + "none.kob"));  // the names read, for the locked case
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    struct rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);  // the next descriptor is past the limit
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    struct Case {
      const char* name;
      OpenMode mode;
    } cases[] = {{"001pcton.kob", OpenMode::kRead}, {"001pcton.kob", OpenMode::kReadWriteCreate},
                 {"001pctoi.kob", OpenMode::kReadWriteCreate}, {"001pctou.tmp", OpenMode::kCreateNew}};
    std::vector<int> codes;
    for (const Case& c : cases) {
      std::unique_ptr<File> f;
      codes.push_back(env.openFile(log + c.name, c.mode, &f).code());
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(codes, std::vector<int>(4, EMFILE));
    EXPECT_FALSE(env.fileExists(log + "001pctoi.kob"));
    EXPECT_FALSE(dir.exists("log/001pctoi.kob"));
    std::unique_ptr<File> f;
    EXPECT_TRUE(env.openFile(log + "001pctoi.kob", OpenMode::kReadWriteCreate, &f));
  }
}

// A directory found once under another case is found again when another program renames
// it to yet another case.
TEST(HostEnv, ADirectoryRenamedToAnotherCaseIsFoundAgain) {
  TempDir dir;
  dir.makeDir("LOG");
  dir.write("LOG/NOTEFILE.KOB", "catalogue");
  Env& env = Env::host();
  const std::string log = dir.prefix() + "log\\";
  EXPECT_FALSE(env.fileExists(log + "missing.kob"));
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.openFile(log + "a.kob", OpenMode::kReadWriteCreate, &f));
  f.reset();
  std::filesystem::rename(dir.file("LOG"), dir.file("Log"));

  EXPECT_TRUE(env.fileExists(log + "notefile.kob"));
  ASSERT_TRUE(env.openFile(log + "b.kob", OpenMode::kReadWriteCreate, &f));
  f.reset();
  ASSERT_TRUE(env.openFile(log + "c.tmp", OpenMode::kCreateNewMissing, &f));
  f.reset();
  EXPECT_TRUE(env.syncDirectoryOf(log + "c.tmp"));
  ASSERT_TRUE(env.removeFile(log + "A.KOB"));
  EXPECT_EQ(hostNames(dir.file("Log")), (std::vector<std::string>{"NOTEFILE.KOB", "b.kob", "c.tmp"}));
}

// The directory found in another case before is now there as the program names it: files
// go into it under the path as given.
TEST(HostEnv, ADirectoryRenamedToTheCaseGivenIsFoundThere) {
  TempDir dir;
  dir.makeDir("LOG");
  Env& env = Env::host();
  const std::string log = dir.prefix() + "log\\";
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.openFile(log + "a.kob", OpenMode::kReadWriteCreate, &f));
  f.reset();
  std::filesystem::rename(dir.file("LOG"), dir.file("log"));

  for (const char* name : {"b.tmp", "c.tmp"}) {
    ASSERT_TRUE(env.openFile(log + name, name[0] == 'b' ? OpenMode::kCreateMissing : OpenMode::kCreateNewMissing, &f))
        << name;
    f.reset();
  }
  EXPECT_TRUE(env.fileExists(log + "A.KOB"));
  EXPECT_TRUE(env.fileExists(log + "c.tmp"));
  EXPECT_FALSE(env.fileExists(log + "d.tmp"));
  EXPECT_EQ(hostNames(dir.file("log")), (std::vector<std::string>{"a.kob", "b.tmp", "c.tmp"}));
}

TEST(HostEnv, CreatedFilesGoIntoTheDirectoryWhateverItsCase) {
  struct Case {
    OpenMode mode;
    const char* name;
  } cases[] = {
      {OpenMode::kReadWriteCreate, "001pcgei.kob"},
      {OpenMode::kCreateTruncate, "001pcgen.kob"},
      {OpenMode::kCreateMissing, "001pcgei.tmp"},
  };
  TempDir dir;
  dir.makeDir("LOG");
  dir.makeDir("LOG/" + kOmote);
  for (const Case& c : cases) {
    for (const std::string& sub : {std::string("log\\"), "Log\\" + kOmote + "\\"}) {
      std::string hostSub = sub == "log\\" ? "LOG/" : "LOG/" + kOmote + "/";
      std::unique_ptr<File> f;
      ASSERT_TRUE(Env::host().openFile(dir.prefix() + sub + c.name, c.mode, &f)) << c.name;
      ASSERT_TRUE(f->writeAt(0, "new", 3));
      f.reset();
      std::string contents;
      EXPECT_TRUE(dir.exists(hostSub + c.name)) << hostSub << c.name;
      ASSERT_TRUE(readWholeFile(Env::host(), dir.prefix() + sub + c.name, &contents));
      EXPECT_EQ(contents, "new");
    }
  }
  EXPECT_FALSE(dir.exists("log"));
}

TEST(HostEnv, BackslashTrailByteStaysInTheName) {
  TempDir dir;
  std::string name = "\x95\x5C" ".txt";
  ASSERT_TRUE(writeWholeFile(Env::host(), dir.prefix() + name, "x"));
  // Made in the host's encoding of names: its own bytes, or UTF-8 on a UTF-8 host.
  EXPECT_TRUE(dir.exists(hostNameForms(name, localeIsUtf8()).front()));
}

// "ロ" "グ" in Shift-JIS and in UTF-8; "ア" 0x83 0x41 and "ャ" 0x83 0x61 differ only in the
// ASCII case of their trail byte.
const std::string kRoguSjis = "\x83\x8d\x83\x4f";
const std::string kRoguUtf8 = "\xe3\x83\xad\xe3\x82\xb0";

TEST(DosPath, NamesReachTheHostInItsEncodingOrTheirOwnBytes) {
  using Forms = std::vector<std::string>;
  EXPECT_EQ(hostNameForms("log/NoteFile.kob", true), Forms{"log/NoteFile.kob"});
  EXPECT_EQ(hostNameForms(kRoguSjis + ".log", true), (Forms{kRoguUtf8 + ".log", kRoguSjis + ".log"}));
  EXPECT_EQ(hostNameForms(kRoguSjis + ".log", false), (Forms{kRoguSjis + ".log", kRoguUtf8 + ".log"}));
  // A lead byte without its trail byte converts to nothing: only its own bytes are left.
  EXPECT_EQ(hostNameForms("a\x83", true), Forms{"a\x83"});

  EXPECT_EQ(programNameForm(kRoguUtf8 + ".log", true), kRoguSjis + ".log");
  EXPECT_EQ(programNameForm(kRoguUtf8 + ".log", false), kRoguUtf8 + ".log");
  // Shift-JIS bytes are no UTF-8, and a character Shift-JIS lacks (an emoji) cannot
  // become Shift-JIS: both stay as they came.
  EXPECT_EQ(programNameForm(kRoguSjis + ".log", true), kRoguSjis + ".log");
  EXPECT_EQ(programNameForm("\xf0\x9f\x98\x80.log", true), "\xf0\x9f\x98\x80.log");

  EXPECT_TRUE(sameDosName("NOTEFILE.KOB", "notefile.kob"));
  EXPECT_TRUE(sameDosName(kRoguSjis + ".LOG", kRoguSjis + ".log"));
  EXPECT_FALSE(sameDosName("\x83\x41", "\x83\x61"));
  EXPECT_FALSE(sameDosName("a", "ab"));
}

TEST(HostEnv, JapaneseNamesAreFoundInEitherFormWhateverTheirCase) {
  TempDir dir;
  dir.makeDir(kRoguUtf8);
  dir.write(kRoguUtf8 + "/ONE.LOG", "utf8");
  dir.write(kRoguSjis + ".Log", "raw");
  std::string contents;
  ASSERT_TRUE(readWholeFile(Env::host(), dir.prefix() + kRoguSjis + "\\one.log", &contents));
  EXPECT_EQ(contents, "utf8");
  ASSERT_TRUE(readWholeFile(Env::host(), dir.prefix() + kRoguSjis + ".log", &contents));
  EXPECT_EQ(contents, "raw");
  EXPECT_TRUE(Env::host().anyFileMatches(dir.prefix() + kRoguSjis + "\\*.log"));
  EXPECT_FALSE(Env::host().fileExists(dir.prefix() + "\x83\x41\x83\x4f.log"));
}

}  // namespace
}  // namespace kobs
