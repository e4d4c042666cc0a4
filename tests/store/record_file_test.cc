// Buffered record I/O: appends cost no reads and few writes, reads see unflushed appends,
// and writes keep the read cache right.
#include "store/record_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/pass_through_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::TempDir;

// Counts the system-level reads and writes of the files it opens.
class CountingEnv final : public testing::PassThroughEnv {
 public:
  int reads = 0;
  int writes = 0;

  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    std::unique_ptr<File> inner;
    Status st = Env::host().openFile(path, mode, &inner);
    if (st) *file = std::make_unique<CountingFile>(std::move(inner), this);
    return st;
  }

 private:
  class CountingFile final : public testing::PassThroughFile {
   public:
    CountingFile(std::unique_ptr<File> inner, CountingEnv* env) : PassThroughFile(std::move(inner)), env_(env) {}
    Status readAt(uint64_t o, void* b, size_t n, size_t* got) override {
      ++env_->reads;
      return inner().readAt(o, b, n, got);
    }
    Status writeAt(uint64_t o, const void* b, size_t n) override {
      ++env_->writes;
      return inner().writeAt(o, b, n);
    }

   private:
    CountingEnv* env_;
  };
};

std::string rec(int i) {
  std::string r = std::to_string(1000000 + i).substr(1);  // six digits
  r.resize(80, '.');
  return r + "\r\n";
}

TEST(RecordFileTest, AppendsCostNoReadsAndFewWrites) {
  TempDir dir;
  dir.write("f.kob", rec(0) + rec(1));
  CountingEnv env;
  RecordFile f;
  ASSERT_TRUE(f.open(env, dir.prefix() + "f.kob", 82).isOk());
  EXPECT_EQ(f.count(), 2);
  for (int i = 2; i < 20000; ++i) ASSERT_TRUE(f.write(f.count(), rec(i)));
  EXPECT_EQ(env.reads, 0);
  ASSERT_TRUE(f.close().isOk());
  EXPECT_LE(env.writes, 2);  // 1.6 MB in buffers of 1 MiB
  std::string all = dir.read("f.kob");
  ASSERT_EQ(all.size(), 20000u * 82);
  EXPECT_EQ(all.substr(19999u * 82), rec(19999));
}

TEST(RecordFileTest, ReadsSeeUnflushedAppendsAndRewrites) {
  TempDir dir;
  dir.write("f.kob", rec(0) + rec(1) + "partial");
  RecordFile f;
  ASSERT_TRUE(f.open(Env::host(), dir.prefix() + "f.kob", 82).isOk());
  EXPECT_EQ(f.count(), 2);
  std::string r;
  ASSERT_TRUE(f.read(1, &r));  // fills the cache
  EXPECT_EQ(r, rec(1));
  ASSERT_TRUE(f.write(2, rec(2)));  // appended over the partial record
  ASSERT_TRUE(f.write(3, rec(3)));
  ASSERT_TRUE(f.write(2, rec(22)));  // rewritten while still buffered
  ASSERT_TRUE(f.write(1, rec(11)));  // in the file, and in the cache
  ASSERT_TRUE(f.read(1, &r));
  EXPECT_EQ(r, rec(11));
  ASSERT_TRUE(f.read(2, &r));
  EXPECT_EQ(r, rec(22));
  EXPECT_FALSE(f.read(4, &r));
  EXPECT_FALSE(f.write(5, rec(5)));  // no gaps
  EXPECT_FALSE(f.write(4, "short"));
  ASSERT_TRUE(f.close().isOk());
  EXPECT_EQ(dir.read("f.kob"), rec(0) + rec(11) + rec(22) + rec(3));
}

// A search that probes a file of several blocks over and over (a binary search for every
// article stored) reads each block of the file once, and a block that grew after it was read
// is read again to show the records behind.
TEST(RecordFileTest, SearchesOverSeveralBlocksReadEachBlockOnce) {
  TempDir dir;
  std::string bytes;
  const int n = 4000;  // 328,000 bytes: six blocks
  for (int i = 0; i < n; ++i) bytes += rec(i);
  dir.write("f.kob", bytes);
  CountingEnv env;
  RecordFile f;
  ASSERT_TRUE(f.open(env, dir.prefix() + "f.kob", 82).isOk());
  std::string r;
  for (int wanted = 0; wanted < n; wanted += 7) {
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
      int mid = lo + (hi - lo) / 2;
      ASSERT_TRUE(f.read(mid, &r));
      int got = std::stoi(r.substr(0, 6));
      if (got == wanted) break;
      if (got > wanted) hi = mid - 1; else lo = mid + 1;
    }
    EXPECT_EQ(r, rec(wanted));
  }
  EXPECT_EQ(env.reads, 6);
  ASSERT_TRUE(f.write(3999, rec(9999)));  // in the file, and in the last block
  ASSERT_TRUE(f.read(3999, &r));
  EXPECT_EQ(r, rec(9999));
  ASSERT_TRUE(f.write(f.count(), rec(4000)));
  ASSERT_TRUE(f.flush().isOk());
  ASSERT_TRUE(f.read(4000, &r));  // behind the last block as it was read
  EXPECT_EQ(r, rec(4000));
  ASSERT_TRUE(f.read(3999, &r));
  EXPECT_EQ(r, rec(9999));
  ASSERT_TRUE(f.close().isOk());
}

}  // namespace
}  // namespace kobs
