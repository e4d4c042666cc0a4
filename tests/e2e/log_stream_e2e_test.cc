// Logs read as streams by the kobs binary: a pipe on standard input and a FIFO give the
// store and summary of the same log read from a file; an interruption ends a run that
// waits for a FIFO's writer; what is neither a file nor a pipe is refused.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "import/log_forms_fixture.h"
#include "support/kobs_run.h"

namespace kobs::testing {
namespace {

// A sandbox with the sample's users and announcement header.
void prepare(const KobsSandbox& box) {
  auto pad = [](std::string s, size_t w) { return s.append(w - s.size(), ' '); };
  std::string users;
  for (const char* id : {"abcd1234", "user0001"}) {
    users += pad(id, 8) + ' ' + pad("handle", 18) + " " + pad("", 18) + " " + pad(std::string("usr\\") + id, 33) + "\r\n";
  }
  box.write("usr/userfile.kob", users);
  box.addConfig("#ann\r\n" + kAnnHeader + "\r\n\r\n");
}

std::map<std::string, std::string> storeFiles(const KobsSandbox& box) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(box.file("log"))) {
    files[e.path().filename().string()] = box.read("log/" + e.path().filename().string());
  }
  return files;
}

std::string summaryOf(const std::string& output) {
  size_t at = output.find(" included.\n");
  if (at == std::string::npos) return output;
  size_t start = output.rfind('\n', at);
  return output.substr(start + 1, at - start + 10);
}

// Starts kobs in the sandbox with its output in out.txt and err.txt; its pid.
pid_t spawnKobs(const KobsSandbox& box, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"kobs"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::string dir = box.file("."), out = box.file("out.txt"), err = box.file("err.txt");
  pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int n = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || n < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(n, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execv(KOBS_BINARY, cargv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for a condition that the child brings about, for at most 20 seconds.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 20000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// True when the process has the file open.
bool hasOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (std::filesystem::read_symlink(e.path(), ec) == std::filesystem::path(path)) return true;
  }
  return false;
}

// Makes the FIFO session.log in the sandbox and starts `kobs l` on it.
pid_t importFromFifo(const KobsSandbox& box, std::string* fifo) {
  *fifo = box.file("session.log");
  if (::mkfifo(fifo->c_str(), 0600) != 0) return -1;
  return spawnKobs(box, {"l", "session.log"});
}

// True when the process is inside ppoll (the system call it waits in for a pipe's bytes).
bool waitsInPoll(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return static_cast<bool>(in >> number) && number == SYS_ppoll;
}

// Opens the FIFO for writing once kobs has opened it for reading (opening without
// waiting succeeds from then on); -1 when that never happens.
int openWriter(const std::string& fifo) {
  int fd = -1;
  if (!eventually([&] { return (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; })) return -1;
  ::fcntl(fd, F_SETFL, 0);
  return fd;
}

// Sends the signal and waits for the process to end; its wait status, or -1 when it had
// to be killed.
int interruptAndReap(pid_t pid, int sig) {
  ::kill(pid, sig);
  int status = 0;
  if (eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

class LogStreamE2E : public ::testing::Test {
 protected:
  LogStreamE2E() {
    prepare(fileBox);
    fileBox.write("sample.log", sampleLog());
    KobsRunResult r = fileBox.run({"l", "sample.log"});
    EXPECT_EQ(r.exitStatus, 0);
    expectedSummary = summaryOf(r.output);
    expectedFiles = storeFiles(fileBox);
  }

  KobsSandbox fileBox;
  std::string expectedSummary;
  std::map<std::string, std::string> expectedFiles;
};

TEST_F(LogStreamE2E, PipeOnStandardInputIsReadAsAStream) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "gzip through the pipe" : "plain");
    KobsSandbox box;
    prepare(box);
    KobsRunOptions options;
    options.input = compressed ? gzipped(sampleLog()) : sampleLog();
    KobsRunResult r = box.run({"l", "/dev/stdin"}, options);
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(summaryOf(r.output), expectedSummary);
    // Without a size to follow, the bar fills when the stream has ended.
    EXPECT_NE(r.output.find(std::string(78, '\b') + std::string(78, 'o') + "\n"), std::string::npos);
    EXPECT_EQ(storeFiles(box), expectedFiles);
  }
}

TEST_F(LogStreamE2E, FifoIsReadOnceItsWriterComes) {
  KobsSandbox box;
  prepare(box);
  std::string fifo;
  pid_t pid = importFromFifo(box, &fifo);
  ASSERT_GT(pid, 0);
  int fd = openWriter(fifo);
  ASSERT_GE(fd, 0);
  std::string log = sampleLog();
  // In two writes, so that the reader meets a writer that is still there but quiet.
  size_t half = log.size() / 2;
  ASSERT_EQ(::write(fd, log.data(), half), static_cast<ssize_t>(half));
  ASSERT_EQ(::write(fd, log.data() + half, log.size() - half), static_cast<ssize_t>(log.size() - half));
  ::close(fd);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << box.read("err.txt");
  EXPECT_EQ(summaryOf(box.read("out.txt")), expectedSummary);
  EXPECT_EQ(storeFiles(box), expectedFiles);
}

TEST_F(LogStreamE2E, InterruptionEndsTheWaitForAFifosWriterAndFreesTheStore) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    KobsSandbox box;
    prepare(box);
    std::string fifo;
    pid_t pid = importFromFifo(box, &fifo);
    ASSERT_GT(pid, 0);
    // The FIFO is open: kobs waits for its writer, which never comes.
    ASSERT_TRUE(eventually([&] { return hasOpen(pid, fifo); }));
    int status = interruptAndReap(pid, sig);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    // The next run has the store to itself.
    box.write("sample.log", sampleLog());
    KobsRunResult r = box.run({"l", "sample.log"});
    EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
    EXPECT_EQ(storeFiles(box), expectedFiles);
  }
}

TEST_F(LogStreamE2E, InterruptionEndsTheWaitForAQuietWriterAndKeepsWhatWasRead) {
  KobsSandbox box;
  prepare(box);
  std::string fifo;
  pid_t pid = importFromFifo(box, &fifo);
  ASSERT_GT(pid, 0);
  int fd = openWriter(fifo);
  ASSERT_GE(fd, 0);
  // One whole article, then silence with the writer still there.
  Screen one;
  one.text = {"first"};
  std::string article = one.sized().render();
  ASSERT_EQ(::write(fd, article.data(), article.size()), static_cast<ssize_t>(article.size()));
  // kobs has read it all and waits in ppoll for more.
  ASSERT_TRUE(eventually([&] {
    int unread = -1;
    return ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0 && waitsInPoll(pid);
  }));
  int status = interruptAndReap(pid, SIGTERM);
  ::close(fd);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(box.read("err.txt"), "");  // an interruption, not a read error
  // The article read before the interruption is stored, and the store is free again.
  EXPECT_EQ(box.read("log/001pcchr.kob"), "first\r\n");
  box.write("sample.log", sampleLog());
  EXPECT_EQ(box.run({"l", "sample.log"}).exitStatus, 0);
}

TEST(LogStreamRefusal, DirectoryAndDeviceAreRefusedWithStatusOne) {
  KobsSandbox box;
  for (const char* path : {"log", "/dev/null"}) {
    KobsRunResult r = box.run({"l", path});
    EXPECT_EQ(r.exitStatus, 1) << path;
    EXPECT_NE(r.errors.find(std::string("kobs: Log file '") + path + "' is "), std::string::npos) << r.errors;
    EXPECT_EQ(r.output.find("Piling up notes"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace kobs::testing
