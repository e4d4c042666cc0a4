// DOS-style paths on the host: separators that are not Shift-JIS trail bytes, file names
// found whatever their case, wildcard tests.
#include "platform/dos_path.h"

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
