// An import cut off at any point, by SIGKILL or by SIGINT, followed by an import of the
// same log, leaves exactly the board articles of one uninterrupted import: nothing lost,
// nothing twice. SIGINT also sorts and closes the open board before the program ends.
// Runs the built kobs on a generated log of several megabytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "../../bench/log_generator.h"
#include "support/kobs_run.h"

namespace kobs::testing {
namespace {

// Every article of the ordinary boards, by board name and title, basenote and response,
// with its note record's fields and its text; and each board's index file. Offsets are
// left out: texts abandoned by a kill stay in r.kob unreferenced.
std::map<std::string, std::string> boardArticles(const KobsSandbox& box) {
  std::map<std::string, std::string> out;
  std::string catalog = box.read("log/notefile.kob");
  for (size_t k = 0; k + 82 <= catalog.size(); k += 82) {
    std::string rec = catalog.substr(k, 82);
    std::string file = rec.substr(72, 7);
    file.erase(file.find_last_not_of(' ') + 1);
    std::string notes = box.read("log/" + file + "n.kob");
    std::string text = box.read("log/" + file + "r.kob");
    std::string key = rec.substr(0, 71);
    out[key + " index"] = box.read("log/" + file + "i.kob");
    for (size_t p = 0; p + 82 <= notes.size(); p += 82) {
      std::string n = notes.substr(p, 82);
      long size = std::stol(n.substr(57, 10));
      long offset = std::stol(n.substr(68, 12));
      std::string& slot = out[key + " " + n.substr(0, 13)];
      slot += n.substr(0, 57) + "|" + text.substr(offset, size) + "\n";  // twice shows as two entries
    }
  }
  return out;
}

uint64_t textBytes(const KobsSandbox& box) {
  uint64_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(box.file("log"))) {
    std::string name = e.path().filename().string();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "r.kob") == 0) n += e.file_size();
  }
  return n;
}

// The first difference of two article maps, for the failure message.
std::string firstDifference(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
  for (const auto& [k, v] : want) {
    auto it = got.find(k);
    if (it == got.end()) return "missing " + k;
    if (it->second != v) return "differs " + k + ":\n" + it->second + "instead of\n" + v;
  }
  for (const auto& [k, v] : got) {
    if (!want.count(k)) return "extra " + k + ":\n" + v;
  }
  return "";
}

bool sortedRecords(const std::string& bytes, size_t length) {
  if (bytes.size() % length != 0) return false;
  for (size_t k = length; k < bytes.size(); k += length) {
    if (bytes.compare(k - length, length, bytes, k, length) > 0) return false;
  }
  return true;
}

KobsRunOptions longRun() {
  KobsRunOptions o;
  o.timeoutMs = 120000;
  return o;
}

pid_t startImport(const KobsSandbox& box) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(box.file("").c_str()) != 0) _exit(127);
    int fd = open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    execl(KOBS_BINARY, "kobs", "l", "big.log", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits until the texts written reach `bytes` (or the import ends); true when it still runs.
bool waitForText(const KobsSandbox& box, pid_t pid, uint64_t bytes) {
  for (;;) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    if (textBytes(box) >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

class InterruptionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bench::LogShape shape;
    shape.boards = 12;
    shape.basenotesPerBoard = 150;
    shape.mailBlocks = 0;  // mail and announcements are stored again by design
    shape.announceBlocks = 0;
    bench::LogGenerator generator(shape);
    bench::LogFigures figures;
    log_ = new std::string;
    std::string path = std::filesystem::temp_directory_path() / ("kobs-interrupt-" + std::to_string(getpid()));
    ASSERT_TRUE(generator.write(path, &figures));
    *log_ = readHostFile(path);
    std::filesystem::remove(path);
    KobsSandbox reference;
    reference.write("big.log", *log_);
    ASSERT_EQ(reference.run({"l", "big.log"}, longRun()).exitStatus, 0);
    expected_ = new std::map<std::string, std::string>(boardArticles(reference));
    total_ = textBytes(reference);
  }
  static void TearDownTestSuite() {
    delete log_;
    delete expected_;
  }

  static std::string* log_;
  static std::map<std::string, std::string>* expected_;
  static uint64_t total_;
};

std::string* InterruptionTest::log_ = nullptr;
std::map<std::string, std::string>* InterruptionTest::expected_ = nullptr;
uint64_t InterruptionTest::total_ = 0;

TEST_F(InterruptionTest, KilledAtSeveralPointsThenImportedAgain) {
  for (double fraction : {0.05, 0.4, 0.8}) {
    // On a busy machine the import may end before the kill point is seen: try again.
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
      KobsSandbox box;
      box.write("big.log", *log_);
      pid_t pid = startImport(box);
      killed = waitForText(box, pid, static_cast<uint64_t>(total_ * fraction));
      if (!killed) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ASSERT_EQ(box.run({"l", "big.log"}, longRun()).exitStatus, 0);
      EXPECT_EQ(firstDifference(boardArticles(box), *expected_), "") << "killed at " << fraction;
    }
    EXPECT_TRUE(killed) << "the import always ended before the kill at " << fraction;
  }
}

TEST_F(InterruptionTest, InterruptSortsAndClosesTheBoardThenImportCompletes) {
  KobsSandbox box;
  box.write("big.log", *log_);
  pid_t pid = startImport(box);
  for (int attempt = 0; attempt < 5 && !waitForText(box, pid, total_ / 3); ++attempt) {
    // The import ended before it could be interrupted (a busy machine): start afresh.
    std::filesystem::remove_all(box.file("log"));
    std::filesystem::create_directory(box.file("log"));
    pid = startImport(box);
  }
  int alive = 0;
  ASSERT_EQ(waitpid(pid, &alive, WNOHANG), 0) << "the import ended before it could be interrupted";
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  for (const auto& e : std::filesystem::directory_iterator(box.file("log"))) {
    std::string name = e.path().filename().string();
    EXPECT_EQ(name.find("u.tmp"), std::string::npos) << "unsorted mark left: " << name;
    if (name.size() < 5) continue;
    std::string tail = name.substr(name.size() - 5);
    if (tail == "i.kob") {
      EXPECT_TRUE(sortedRecords(box.read("log/" + name), 107)) << name;
    } else if (tail == "n.kob") {
      EXPECT_TRUE(sortedRecords(box.read("log/" + name), 82)) << name;
    }
  }
  ASSERT_EQ(box.run({"l", "big.log"}, longRun()).exitStatus, 0);
  EXPECT_EQ(firstDifference(boardArticles(box), *expected_), "");
}

}  // namespace
}  // namespace kobs::testing
