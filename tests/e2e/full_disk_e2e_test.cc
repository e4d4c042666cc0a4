// Whole runs on a real full disk: a small tmpfs mounted over the store's (or the users')
// directory and filled up, then `kobs l`, `kobs d` and `kobs a` as a user would run them.
// Each must say what failed on standard error, end with status 1, and leave everything
// stored before as it was; once there is room again, the same command completes the store.
// Mounting needs root (CI runs the tests as root); elsewhere the tests are skipped.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "import/import_fixture.h"
#include "support/kobs_run.h"

namespace kobs::testing {
namespace {

// A tmpfs of `bytes` mounted over a directory for the lifetime of this object.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, long bytes) : dir_(dir) {
    std::string options = "size=" + std::to_string(bytes);
    mounted_ = geteuid() == 0 && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Takes all but `leave` bytes of what is free with a filler file.
  void fill(long leave) const {
    struct statvfs st;
    ASSERT_EQ(::statvfs(dir_.c_str(), &st), 0);
    long free = static_cast<long>(st.f_bavail * st.f_frsize);
    writeHostFile(dir_ + "/filler", std::string(static_cast<size_t>(std::max(0L, free - leave)), 'f'));
  }
  void makeRoom() const { ::unlink((dir_ + "/filler").c_str()); }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// A log of basenotes with responses on pc.chat, each text `lines` lines of 200 bytes.
std::string logOf(int basenotes, int responses, int lines) {
  std::string log;
  for (int n = 1; n <= basenotes; ++n) {
    for (int r = 0; r <= responses; ++r) {
      Screen s;
      s.number = n;
      s.response = r;
      s.author = "abc" + std::to_string(10000 + n * 10 + r);
      s.date = r == 0 ? "03/01/95" : "03/0" + std::to_string(1 + r % 9) + "/95";
      s.text = {"article " + std::to_string(n) + "." + std::to_string(r)};
      for (int l = 0; l < lines; ++l) s.text.push_back(std::string(200, 'x'));
      s.sized();
      log += s.render();
    }
  }
  return log;
}

class FullDiskE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a full tmpfs needs root (CI runs as root)";
  }
  KobsSandbox box_;
};

TEST_F(FullDiskE2E, ImportOntoAFullDiskStopsSaysSoAndKeepsTheStore) {
  SmallDisk disk(box_.file("log"), 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "tmpfs could not be mounted here";
  box_.write("first.log", logOf(5, 2, 1));
  ASSERT_EQ(box_.run({"l", "first.log"}).exitStatus, 0);
  const std::string catalog = box_.read("log/notefile.kob");
  const std::string notes = box_.read("log/001pcchn.kob");
  disk.fill(64 << 10);

  box_.write("big.log", logOf(60, 9, 3));
  KobsRunResult full = box_.run({"l", "big.log"});
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_NE(full.errors.find("No space left on device"), std::string::npos) << full.errors;
  EXPECT_NE(full.errors.find("001pcch"), std::string::npos) << full.errors;
  EXPECT_EQ(full.output.find("included"), std::string::npos) << full.output;
  EXPECT_EQ(box_.read("log/notefile.kob"), catalog);
  // The note file holds whole records, those stored before among them.
  std::string after = box_.read("log/001pcchn.kob");
  EXPECT_EQ(after.size() % 82, 0u);
  EXPECT_EQ(after.substr(0, notes.size()).size(), notes.size());

  disk.makeRoom();
  KobsRunResult again = box_.run({"l", "big.log"});
  EXPECT_EQ(again.exitStatus, 0) << again.errors;
  EXPECT_EQ(box_.read("log/001pcchn.kob").size(), 82u * 60 * 10) << again.output << again.errors;
}

TEST_F(FullDiskE2E, ExpiryOnAFullDiskLeavesEveryBoardAndSaysSo) {
  SmallDisk disk(box_.file("log"), 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "tmpfs could not be mounted here";
  box_.write("first.log", logOf(40, 4, 2));
  ASSERT_EQ(box_.run({"l", "first.log"}).exitStatus, 0);
  const std::string text = box_.read("log/001pcchr.kob"), notes = box_.read("log/001pcchn.kob");
  disk.fill(16 << 10);

  KobsRunResult full = box_.run({"d", "95/03/03"});
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_NE(full.errors.find("left as it was"), std::string::npos) << full.errors;
  EXPECT_EQ(box_.read("log/001pcchr.kob"), text);
  EXPECT_EQ(box_.read("log/001pcchn.kob"), notes);
  EXPECT_FALSE(box_.exists("log/001pcchn.tmp"));

  disk.makeRoom();
  EXPECT_EQ(box_.run({"d", "95/03/03"}).exitStatus, 0);
  EXPECT_LT(box_.read("log/001pcchn.kob").size(), notes.size());
}

TEST_F(FullDiskE2E, RegistrationOnAFullDiskKeepsEveryUserAndThanksNobody) {
  SmallDisk disk(box_.file("usr"), 256 << 10);
  if (!disk.mounted()) GTEST_SKIP() << "tmpfs could not be mounted here";
  KobsRunOptions first;
  first.input = "pw\rpw\rFirst\r";
  ASSERT_EQ(box_.run({"a", "aaaa0001"}, first).exitStatus, 0);
  const std::string users = box_.read("usr/userfile.kob");
  disk.fill(0);

  KobsRunOptions second;
  second.input = "pw\rpw\rSecond\r";
  KobsRunResult full = box_.run({"a", "bbbb0002"}, second);
  EXPECT_EQ(full.output.find("Thank you for your join!"), std::string::npos) << full.output;
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_EQ(box_.read("usr/userfile.kob"), users);
}

}  // namespace
}  // namespace kobs::testing
