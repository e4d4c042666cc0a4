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

}  // namespace
}  // namespace kobs
