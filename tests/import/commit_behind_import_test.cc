// An import whose commits of the boards it leaves run behind it leaves the store's files
// byte for byte as one whose commits run in it: a generated log of more boards than the
// store keeps open at once, with mail and announcements, imported into an empty store and
// then once more.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "../../bench/log_generator.h"
#include "import/import_fixture.h"
#include "support/fault_env.h"

namespace kobs::testing {
namespace {

class CommitBehindImportTest : public ImportTest {
 protected:
  // Every file of the log directory, by name.
  std::map<std::string, std::string> storeFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("log"))) {
      const std::string name = e.path().filename().string();
      files[name] = store(name);
    }
    return files;
  }
};

TEST_F(CommitBehindImportTest, TheStoresFilesAreTheSameWhereverItsCommitsRan) {
  bench::LogShape shape;
  shape.boards = 90;
  shape.basenotesPerBoard = 3;
  shape.maxResponses = 3;
  shape.textLines = 3;
  shape.mailBlocks = 8;
  shape.announceBlocks = 2;
  shape.asciiPercent = 50;
  bench::LogFigures figures;
  ASSERT_TRUE(bench::LogGenerator(shape).write(dir.file("generated.log"), &figures));
  const std::string log = dir.read("generated.log");
  addUsers({bench::LogGenerator::userId(0), bench::LogGenerator::userId(1)});
  config.announcementHeaders = {bench::LogGenerator::announceHeader()};

  enum class Jobs { kAtOnce, kHeld, kOnAThread };
  struct Run {
    std::map<std::string, std::string> first, second;
    std::string output;
  };
  auto run = [&](Jobs jobs) {
    std::filesystem::remove_all(dir.file("log"));
    dir.makeDir("log");
    FaultEnv through;
    if (jobs == Jobs::kHeld) through.holdJobs();
    if (jobs == Jobs::kOnAThread) through.runJobsOnThreads();
    Run r;
    r.output = importLogsWith(through, {log});
    r.first = storeFiles();
    r.output += importLogsWith(through, {log});
    r.second = storeFiles();
    return r;
  };
  const Run atOnce = run(Jobs::kAtOnce);
  ASSERT_GT(atOnce.first.size(), 3u * 80);  // the boards, more than are kept open at once
  ASSERT_GT(figures.mails, 0);
  for (Jobs jobs : {Jobs::kHeld, Jobs::kOnAThread}) {
    SCOPED_TRACE(jobs == Jobs::kHeld ? "held until waited for" : "on a thread");
    const Run r = run(jobs);
    EXPECT_EQ(r.output, atOnce.output);
    EXPECT_TRUE(r.first == atOnce.first);
    EXPECT_TRUE(r.second == atOnce.second);
  }
}

}  // namespace
}  // namespace kobs::testing
