// A person's first commands: --help and --version, --init of an empty directory followed
// at once by registration and an import, and the hint on standard error when a start-up
// fails for a missing working directory.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/kobs_run.h"
#include "support/program_texts_expected.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::expectedClosing;
using testing::expectedUsage;
using testing::KobsRunOptions;
using testing::KobsRunResult;
using testing::readHostFile;
using testing::runProgram;
using testing::TempDir;

// Runs the built kobs program in a temporary directory of its own and checks its exit status, its
// two output streams and the files it leaves. kobsIn puts the program's path before the arguments
// and passes input as what the user types. Nothing but the directory links one run to the next, so
// a test that needs a working directory first runs --init there and then starts the command under
// test. The expected configuration and help files are read from the source tree, not repeated
// here.
KobsRunResult kobsIn(const std::string& dir, const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> argv = {KOBS_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  KobsRunOptions options;
  options.input = input;
  return runProgram(KOBS_BINARY, argv, dir, options);
}

// Every file below dir with its bytes, for comparing a directory before and after a run.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string name = entry.path().lexically_relative(dir).string();
    // Directories get a marker instead of contents, so that an empty one that appears or vanishes
    // still changes the map.
    files[name] = entry.is_directory() ? "<dir>" : readHostFile(entry.path().string());
  }
  return files;
}

TEST(FirstRun, HelpShowsTheUsageScreenAndSucceeds) {
  TempDir dir;
  KobsRunResult r = kobsIn(dir.path(), {"--help"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, expectedUsage());
  EXPECT_EQ(r.errors, "");
}

TEST(FirstRun, VersionPrintsTheVersionLine) {
  TempDir dir;
  KobsRunResult r = kobsIn(dir.path(), {"--version"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "==< Kob Reader ver0.70 >==\n");
}

TEST(FirstRun, OptionsWithStrayArgumentsShowTheUsageScreenAndFail) {
  TempDir dir;
  // The loop deduces its element type from the first list, which is why only that one spells out
  // std::vector; the brace lists after it convert to the same type.
  for (const auto& args : {std::vector<std::string>{"--help", "x"}, {"--version", "x"}, {"--init", "a", "b"}}) {
    KobsRunResult r = kobsIn(dir.path(), args);
    EXPECT_EQ(r.exitStatus, 1) << args[0];
    EXPECT_EQ(r.output, expectedUsage()) << args[0];
  }
  // The refusal has to come before any work: "--init a b" must not have made either directory or
  // laid out the current one.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FirstRun, InitLaysOutAWorkingDirectoryWhereRegistrationAndImportWork) {
  TempDir dir;
  KobsRunResult init = kobsIn(dir.path(), {"--init"});
  // Everything below builds on the directory this run lays out, so a failure ends the test here.
  ASSERT_EQ(init.exitStatus, 0) << init.output << init.errors;
  for (const char* d : {"log", "usr", "upl", "tmp", "prf", "mcr"}) {
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(d))) << d;
    EXPECT_NE(init.output.find(std::string("made ") + d + "\n"), std::string::npos) << d;
  }
  EXPECT_EQ(dir.read("kobs.cfg"), readHostFile(std::string(KOBS_SOURCE_DIR) + "/doc/kobs.cfg"));
  EXPECT_EQ(dir.read("usr/userfile.kob"), "");
  const std::string helpDir = std::string(KOBS_SOURCE_DIR) + "/help";
  for (const auto& help : std::filesystem::directory_iterator(helpDir)) {
    std::string name = help.path().filename().string();
    // Only .hlp files are expected in usr; anything else in the help directory is passed over.
    if (help.path().extension() != ".hlp") continue;
    EXPECT_EQ(dir.read("usr/" + name), readHostFile(help.path().string())) << name;
  }

  // Three answers, each ended by a CR as the Enter key sends it: "pw" twice, then "Demo".
  KobsRunResult join = kobsIn(dir.path(), {"a", "demo0001"}, "pw\rpw\rDemo\r");
  EXPECT_EQ(join.exitStatus, 0) << join.output << join.errors;
  EXPECT_NE(join.output.find("Thank you for your join!\n"), std::string::npos) << join.output;
  // A record begins with its id in 8 columns, and "demo0001" fills them exactly, so no padding
  // enters the comparison.
  EXPECT_EQ(dir.read("usr/userfile.kob").substr(0, 8), "demo0001");

  testing::writeHostFile(dir.file("sample.log"), readHostFile(std::string(KOBS_SOURCE_DIR) + "/demo/sample.log"));
  KobsRunResult import = kobsIn(dir.path(), {"l", "sample.log"});
  EXPECT_EQ(import.exitStatus, 0) << import.output << import.errors;
  EXPECT_NE(import.output.find(" included.\n"), std::string::npos) << import.output;
  EXPECT_FALSE(dir.read("log/notefile.kob").empty());
}

TEST(FirstRun, InitAgainChangesNothingAndNeverOverwrites) {
  TempDir dir;
  // Contents that differ from the configuration --init would write, so that overwriting them would
  // show.
  dir.write("kobs.cfg", "#trm\r\npc98\r\n");
  ASSERT_EQ(kobsIn(dir.path(), {"--init"}).exitStatus, 0);
  EXPECT_EQ(dir.read("kobs.cfg"), "#trm\r\npc98\r\n");
  // The first run left this file empty. Giving it some bytes reveals a second run that would
  // create it anew; they need not form a valid record, since only their survival is checked.
  dir.write("usr/userfile.kob", "someone");
  std::map<std::string, std::string> before = snapshot(dir.path());
  KobsRunResult again = kobsIn(dir.path(), {"--init"});
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(again.output.find("made "), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("kept kobs.cfg (already there)\n"), std::string::npos) << again.output;
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(FirstRun, InitOfANamedDirectoryMakesItAndWorksThere) {
  TempDir dir;
  ASSERT_EQ(kobsIn(dir.path(), {"--init", "work"}).exitStatus, 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("work/log")));
  EXPECT_TRUE(dir.exists("work/kobs.cfg"));
  // The same command fails in a directory without the layout, as
  // MissingWorkingDirectoryKeepsTheUsageScreenAndPointsAtInitOnStandardError shows, so its success
  // proves the named directory is usable.
  KobsRunResult rebuild = kobsIn(dir.file("work"), {"r"});
  EXPECT_EQ(rebuild.exitStatus, 0) << rebuild.output << rebuild.errors;
}

TEST(FirstRun, InitThatCannotMakeADirectoryFails) {
  TempDir dir;
  // A plain file already holding the name log makes it impossible to create the directory log.
  dir.write("log", "a file where the directory should be");
  KobsRunResult r = kobsIn(dir.path(), {"--init"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.errors.find("log"), std::string::npos) << r.errors;
  EXPECT_EQ(dir.read("log"), "a file where the directory should be");
}

TEST(FirstRun, MissingWorkingDirectoryKeepsTheUsageScreenAndPointsAtInitOnStandardError) {
  TempDir dir;
  KobsRunResult r = kobsIn(dir.path(), {"r"});
  EXPECT_EQ(r.exitStatus, 1);
  // Standard output must match byte for byte, with a single backslash after "log"; the hint may
  // therefore appear only on standard error.
  EXPECT_EQ(r.output, "Error #LOG\n   -> log\\\n" + expectedUsage());
  EXPECT_NE(r.errors.find("kobs --init"), std::string::npos) << r.errors;
  // The first line end must also be the last byte. An empty string would pass this comparison too,
  // because both sides become npos, so the check above is the one that rules out silence.
  EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line";
}

TEST(FirstRun, UnwritableButPresentDirectoryGivesNoInitHint) {
  TempDir dir;
  for (const char* d : {"log", "usr", "upl", "tmp", "prf", "mcr"}) dir.makeDir(d);
  // A file where kobstemp.tmp would be made fails the check without taking away the directory.
  dir.makeDir("log/kobstemp.tmp");
  KobsRunResult r = kobsIn(dir.path(), {"r"});
  EXPECT_EQ(r.exitStatus, 1);
  // The directories exist, so --init would not help and the hint is held back although the status
  // is 1.
  EXPECT_EQ(r.errors, "");
}

}  // namespace
}  // namespace kobs
