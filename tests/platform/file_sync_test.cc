// Flushing a batch of files at once (Env::syncFiles): host files through the host's batch,
// files of another kind through their own flush, whose failure fails the batch; batches
// from several threads at once; the steps that write each file before its flush, on the
// host's threads and one by one, and which failure a batch reports.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::FaultEnv;
using testing::TempDir;

// Opens `names` in `dir` for writing, through the Env each name is paired with, and writes
// the name into each.
std::vector<std::unique_ptr<File>> openWritten(const TempDir& dir, const std::vector<std::pair<std::string, Env*>>& names) {
  std::vector<std::unique_ptr<File>> files;
  for (const auto& [name, env] : names) {
    std::unique_ptr<File> f;
    EXPECT_TRUE(env->openFile(dir.file(name), OpenMode::kCreateTruncate, &f).isOk());
    EXPECT_TRUE(f->writeAt(0, name.data(), name.size()).isOk());
    files.push_back(std::move(f));
  }
  return files;
}

std::vector<File*> pointers(const std::vector<std::unique_ptr<File>>& files) {
  std::vector<File*> out;
  for (const auto& f : files) out.push_back(f.get());
  return out;
}

TEST(FileSync, HostFilesAndFilesOfAnotherKindAreFlushedTogether) {
  TempDir dir;
  FaultEnv other;
  auto files = openWritten(dir, {{"a.tmp", &Env::host()}, {"b.tmp", &other}, {"c.tmp", &Env::host()}});
  EXPECT_TRUE(Env::host().syncFiles(pointers(files)).isOk());
  EXPECT_TRUE(Env::host().syncFiles({}).isOk());
  files.clear();
  EXPECT_EQ(dir.read("a.tmp"), "a.tmp");
  EXPECT_EQ(dir.read("b.tmp"), "b.tmp");
  EXPECT_EQ(dir.read("c.tmp"), "c.tmp");
}

TEST(FileSync, OneFileThatCannotBeFlushedFailsTheBatch) {
  TempDir dir;
  FaultEnv failing;
  failing.failSync();
  auto files = openWritten(dir, {{"a.tmp", &Env::host()}, {"b.tmp", &failing}, {"c.tmp", &Env::host()}});
  EXPECT_FALSE(Env::host().syncFiles(pointers(files)).isOk());
  // The Env's own default, one file after the other, fails the same way.
  EXPECT_FALSE(failing.syncFiles(pointers(files)).isOk());
}

// As the rebuild flushes batches from threads of its own: every caller's batch is flushed
// whole and answered, whether the host's threads share its waits or another caller has them.
TEST(FileSync, BatchesFromSeveralThreadsAtOnceAreEachFlushedWhole) {
  TempDir dir;
  std::vector<std::thread> callers;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        std::vector<std::pair<std::string, Env*>> names;
        for (int k = 0; k < 12; ++k) {
          names.push_back({"t" + std::to_string(t) + "r" + std::to_string(round) + "f" + std::to_string(k), &Env::host()});
        }
        auto files = openWritten(dir, names);
        if (!Env::host().syncFiles(pointers(files)).isOk()) ++failures[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(dir.read("t3r1f11"), "t3r1f11");
  EXPECT_EQ(dir.read("t0r0f0"), "t0r0f0");
}


// Writes "<name>:<step>" into file i of a batch, or fails with the step's own message for
// the positions in `failing`; counts the steps made.
struct Steps {
  std::vector<std::unique_ptr<File>>* files;
  std::vector<std::string> names;
  std::vector<size_t> failing;
  std::mutex mutex;
  std::vector<size_t> made;

  Status operator()(size_t i) {
    // The first step takes long enough for the host to share the rest out to its threads.
    if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
      std::lock_guard<std::mutex> hold(mutex);
      made.push_back(i);
    }
    for (size_t f : failing) {
      if (f == i) return Status::error(EIO, "step " + std::to_string(i));
    }
    const std::string text = names[i] + ":step";
    return (*files)[i]->writeAt(0, text.data(), text.size());
  }
};

TEST(FileSync, EachFilesStepWritesItBeforeItsFlushAndTheBatchReportsTheFirstFailure) {
  struct Case {
    const char* what;
    bool host;                    // the host's batch, else the Env's one-by-one default
    std::vector<size_t> failing;  // steps that fail
    std::string syncFails;        // files whose flush fails
    std::string failure;          // the batch's failure ("" none)
    std::vector<size_t> made;     // the steps made, in order of position
  };
  const std::vector<Case> cases = {
      {"host, all written", true, {}, "", "", {0, 1, 2, 3, 4, 5}},
      {"default, all written", false, {}, "", "", {0, 1, 2, 3, 4, 5}},
      // The host makes every step; the first failure in the batch's order is the batch's.
      {"host, two steps fail", true, {4, 2}, "", "step 2", {0, 1, 2, 3, 4, 5}},
      {"default, two steps fail", false, {4, 2}, "", "step 2", {0, 1, 2}},
      // A flush that fails before a failed step in the batch's order is the host's failure;
      // the default, its steps first, meets the step first.
      {"host, a flush before a step", true, {3}, "f1", "sync", {0, 1, 2, 3, 4, 5}},
      {"default, a flush before a step", false, {3}, "f1", "step 3", {0, 1, 2, 3}},
      {"host, a flush fails", true, {}, "f4", "sync", {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FaultEnv env;
    if (c.host) env.useHostBatches();
    if (!c.syncFails.empty()) env.failSync(c.syncFails);
    std::vector<std::pair<std::string, Env*>> names;
    for (int k = 0; k < 6; ++k) names.push_back({"f" + std::to_string(k), &env});
    auto files = openWritten(dir, names);
    Steps steps{&files, {}, c.failing, {}, {}};
    for (const auto& n : names) steps.names.push_back(n.first);
    Status st = env.syncFiles(pointers(files), std::ref(steps));
    if (c.failure.empty()) {
      EXPECT_TRUE(st.isOk()) << st.message();
    } else {
      EXPECT_EQ(st.message().substr(0, c.failure.size()), c.failure) << st.message();
    }
    std::sort(steps.made.begin(), steps.made.end());
    EXPECT_EQ(steps.made, c.made);
    files.clear();
    for (size_t i = 0; i < names.size(); ++i) {
      const bool written = std::find(c.made.begin(), c.made.end(), i) != c.made.end() &&
                           std::find(c.failing.begin(), c.failing.end(), i) == c.failing.end();
      EXPECT_EQ(dir.read(names[i].first), written ? names[i].first + ":step" : names[i].first) << i;
    }
  }
}

}  // namespace
}  // namespace kobs
