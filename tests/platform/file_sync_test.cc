// Flushing a batch of files at once (Env::syncFiles): host files through the host's batch,
// files of another kind through their own flush, whose failure fails the batch; batches
// from several threads at once.
#include <memory>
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

}  // namespace
}  // namespace kobs
