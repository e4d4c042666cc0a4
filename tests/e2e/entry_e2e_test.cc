// Whole runs of kobs: the usage screen for bad command lines, the start-up failure of an
// unwritable working directory, the configuration found beside the program.
#include <iconv.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "support/kobs_run.h"
#include "support/program_texts_expected.h"

namespace kobs {
namespace {

using testing::expectedClosing;
using testing::expectedUsage;
using testing::KobsSandbox;

TEST(EntryE2E, BadCommandLinesShowUsageThenClosing) {
  KobsSandbox box;
  for (const auto& args : {std::vector<std::string>{"x", "a", "b"}, {"r", "now"}, {"V"}}) {
    testing::KobsRunResult r = box.run(args);
    EXPECT_EQ(r.output, expectedUsage() + expectedClosing()) << args[0];
    EXPECT_EQ(r.exitStatus, 1) << args[0];
    EXPECT_EQ(r.errors, "");
  }
}

// The Shift-JIS text in UTF-8, by glibc's converter.
std::string toUtf8(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out(sjis.size() * 3, '\0');
  char* in = const_cast<char*>(sjis.data());
  char* o = out.data();
  size_t il = sjis.size(), ol = out.size();
  iconv(cd, &in, &il, &o, &ol);
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

TEST(EntryE2E, TerminalCharacterSetFollowsEncOrTheLocale) {
  KobsSandbox box;
  std::string usageUtf8 = toUtf8(expectedUsage() + expectedClosing());
  ASSERT_NE(usageUtf8, expectedUsage() + expectedClosing());

  box.addConfig("#enc\r\nutf8\r\n");
  EXPECT_EQ(box.run({"x", "a", "b"}).output, usageUtf8);

  // Without #enc the locale decides.
  box.writeConfig("#trm\r\ndumb\r\n");
  testing::KobsRunOptions utf8Locale;
  utf8Locale.environment["LC_ALL"] = "C.UTF-8";
  EXPECT_EQ(box.run({"x", "a", "b"}, utf8Locale).output, usageUtf8);
  EXPECT_EQ(box.run({"x", "a", "b"}).output, expectedUsage() + expectedClosing());
}

TEST(EntryE2E, ImportWithoutFilesPrintsOnlyTheClosingLine) {
  KobsSandbox box;
  testing::KobsRunResult r = box.run({"l"});
  EXPECT_EQ(r.output, expectedClosing());
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(EntryE2E, MissingLogDirectoryFailsStartUp) {
  KobsSandbox box;
  std::filesystem::remove(box.file("log"));
  testing::KobsRunResult r = box.run({"l"});
  EXPECT_EQ(r.output, "Error #LOG\n   -> log\\\n" + expectedUsage());
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_FALSE(box.exists("log"));
}

TEST(EntryE2E, DirectoriesAreCheckedInOrderUpToTheFirstFailure) {
  KobsSandbox box;
  box.addConfig("#upl\r\nnoupl\\\r\n#prf\r\nnoprf\\\r\n");
  testing::KobsRunResult r = box.run({});
  EXPECT_EQ(r.output, "Error #UPL\n   -> noupl\\\n" + expectedUsage());
  EXPECT_EQ(r.exitStatus, 1);
}

// A directory given without its backslash is that directory, not a prefix of file names.
TEST(EntryE2E, DirectoryWithoutBackslashIsTheDirectory) {
  KobsSandbox box;
  std::filesystem::remove(box.file("tmp"));
  box.addConfig("#tmp\r\ntmp\r\n");
  testing::KobsRunResult r = box.run({"l"});
  EXPECT_EQ(r.output, "Error #TMP\n   -> tmp\\\n" + expectedUsage());
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_FALSE(box.exists("tmpkobstemp.tmp"));

  std::filesystem::create_directory(box.file("tmp"));
  std::filesystem::create_directory(box.file("store"));
  box.addConfig("#log\r\nstore\r\n");
  box.write("a.log", " Note 1  Chat (pc.chat)\r\n[ BASENOTE ]\r\nTitle: Hi\r\n"
                     "Bytes: 4  Date: 10:23pm 03/07/95  Author: abc12345 (Taro)\r\ntext\r\n");
  r = box.run({"l", "a.log"});
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_NE(r.output.find("1 basenote included."), std::string::npos) << r.output;
  EXPECT_TRUE(box.exists("store/notefile.kob"));
  EXPECT_TRUE(box.exists("store/001pcchr.kob"));
  EXPECT_FALSE(box.exists("storenotefile.kob"));
}

TEST(EntryE2E, ModesReachTheirModules) {
  // Registration of the default user (password twice, handle), then the selective-read
  // list: each leaves its file behind, and the run ends with the closing line.
  KobsSandbox box;
  box.addConfig("#def\r\nNEWUSER2\r\n");
  testing::KobsRunOptions typed;
  typed.input = "pw1\rpw1\rTaro\r";
  testing::KobsRunResult r = box.run({"a"}, typed);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(box.read("usr/userfile.kob").substr(0, 9), "NEWUSER2 ");
  ASSERT_GE(r.output.size(), expectedClosing().size());
  EXPECT_EQ(r.output.substr(r.output.size() - expectedClosing().size()), expectedClosing());

  // Each log named is imported in its order, a missing one too (which says so, and makes
  // the status 1).
  box.write("a.log", "no screens here\r\n");
  r = box.run({"lx", "a.log", "b.log"});
  EXPECT_EQ(r.exitStatus, 1);
  size_t a = r.output.find("'a.log'"), b = r.output.find("'b.log'");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_EQ(r.output.substr(r.output.size() - expectedClosing().size()), expectedClosing());

  r = box.run({"u"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(box.exists("mcr/selread.lst"));
  EXPECT_EQ(r.output, expectedClosing());
}

TEST(EntryE2E, StoreInUseByAnotherRunEndsWithStatusOne) {
  KobsSandbox box;
  std::unique_ptr<FileLock> held;
  ASSERT_TRUE(Env::host().lockFile(box.dir().prefix() + "log\\kobs.lck", &held));
  testing::KobsRunResult r = box.run({"l"});
  EXPECT_EQ(r.exitStatus, 1);
  // One line of its own, then nothing: no mode ran, no closing line.
  ASSERT_FALSE(r.output.empty());
  EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
  EXPECT_EQ(r.output.find("See you next"), std::string::npos);

  held.reset();
  r = box.run({"l"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, expectedClosing());
}

TEST(EntryE2E, ConfigurationBesideTheProgram) {
  // A copy of kobs named kobsv, with no kobs.cfg in the current directory, reads the
  // kobs.cfg of its own directory: there #log names a directory that is missing.
  KobsSandbox box;
  std::filesystem::remove(box.file("kobs.cfg"));
  box.dir().makeDir("bin");
  std::filesystem::copy_file(KOBS_BINARY, box.file("bin/kobsv"));
  box.write("bin/kobs.cfg", "#log\r\nelsewhere\\\r\n");
  testing::KobsRunResult r = testing::runProgram(box.file("bin/kobsv"), {"kobsv", "l"}, box.dir().path(), {});
  EXPECT_EQ(r.output, "Error #LOG\n   -> elsewhere\\\n" + expectedUsage());
  EXPECT_EQ(r.exitStatus, 1);
}

}  // namespace
}  // namespace kobs
