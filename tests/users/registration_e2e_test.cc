// kobs a end to end: from a pipe, as the terminal macro or a script drives it, and on a
// pseudo-terminal, where nothing of a password may be echoed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/kobs_run.h"

namespace kobs {
namespace {

using testing::KobsRunOptions;
using testing::KobsSandbox;

KobsRunOptions withInput(const std::string& input) {
  KobsRunOptions options;
  options.input = input;
  return options;
}

TEST(RegistrationRun, RegistersAndChangesThePasswordFromAPipe) {
  KobsSandbox box;
  // Each \r ends one answer: the password, its repetition, the handle.
  auto first = box.run({"a", "abcd1234"}, withInput("secret\rsecret\rMy handle\r"));
  ASSERT_EQ(first.exitStatus, 0) << first.output << first.errors;
  EXPECT_NE(first.output.find("login User ID: abcd1234\nUser Password:\n   Type Again:\n  Your handle: My handle\n"
                              "Thank you for your join!\n"),
            std::string::npos)
      << first.output;
  std::string file = box.read("usr/userfile.kob");
  ASSERT_EQ(file.size(), 82u);
  // The 82 bytes are the ID (8), a blank, the handle (18), a blank, the password hash (18, from
  // byte 28), a blank, the file stem (33, from byte 47) and CR LF. The hash is salted and differs
  // from run to run, so the checks go around it.
  EXPECT_EQ(file.substr(0, 28), std::string("abcd1234") + " " + "My handle" + std::string(9, ' ') + " ");
  EXPECT_EQ(file.substr(47), std::string("usr\\abcd1234") + std::string(21, ' ') + "\r\n");
  EXPECT_EQ(file.find("secret"), std::string::npos);

  // The ID is on file now, so the same command turns into a password change: old password, new
  // one, new one again.
  auto change = box.run({"a", "abcd1234"}, withInput("secret\rfresh\rfresh\r"));
  EXPECT_EQ(change.exitStatus, 0) << change.output;
  EXPECT_NE(change.output.find("User Password:\n New Password:\n   Type Again:\nPassword changed.\n"),
            std::string::npos)
      << change.output;
  // One record's size still, so the change replaced the record and did not add a second.
  EXPECT_EQ(box.read("usr/userfile.kob").size(), 82u);

  // The old password no longer opens the change dialogue.
  auto refused = box.run({"a", "abcd1234"}, withInput("secret\rx\rx\r"));
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.output.find("User Password:\nSorry.\n"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find(" New Password:"), std::string::npos);
}

TEST(RegistrationRun, RefusedIdWritesNothingAndEndsWithStatusOne) {
  KobsSandbox box;
  // The slash makes the ID unusable. Answers for the whole dialogue are supplied, yet the refusal
  // has to come before the first password prompt.
  auto run = box.run({"a", "a/b"}, withInput("pw\rpw\rH\r"));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("Sorry.\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("User Password:"), std::string::npos);
  EXPECT_EQ(box.read("usr/userfile.kob"), "");
}

// Runs kobs on a pseudo-terminal, answering each prompt once it has appeared, so that
// nothing is typed before the program has switched the echo off.
struct PtyRun {
  std::string output;
  // Stays -1 when the fork fails or when a signal ends the program, so neither can pass for a
  // normal exit.
  int exitStatus = -1;
};

// The monotonic clock keeps a change of the system time from moving the deadline.
int64_t nowMs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Each pair in answers is a prompt to wait for and the keys to type then. The parent collects the
// output and searches it for the next prompt until the terminal closes or the deadline passes,
// then reaps the child.
PtyRun runOnPty(KobsSandbox& box, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& answers) {
  PtyRun result;
  std::vector<std::string> argv = {"kobs"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // The pointers lead into the strings of argv, so argv must not grow or change from here until
  // execve.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::string home = "HOME=" + box.dir().path();
  // execve passes just these four variables, so settings of the calling shell cannot influence the
  // run.
  std::vector<std::string> envText = {"PATH=/usr/bin:/bin", "LC_ALL=C", "TERM=dumb", home};
  std::vector<char*> cenv;
  for (std::string& e : envText) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  const std::string dir = box.dir().path();

  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    // _exit leaves without running the exit handlers and stream flushes that the child inherited
    // from the test process.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(KOBS_BINARY, cargv.data(), cenv.data());
    ::_exit(127);
  }
  size_t next = 0;
  size_t searchFrom = 0;
  // The 30 seconds cover the whole run, not each prompt.
  const int64_t deadline = nowMs() + 30000;
  char buf[4096];
  for (;;) {
    if (next < answers.size()) {
      size_t at = result.output.find(answers[next].first, searchFrom);
      if (at != std::string::npos) {
        // The search goes on behind the prompt just answered, so one appearance of a prompt never
        // takes two answers.
        searchFrom = at + answers[next].first.size();
        const std::string& keys = answers[next].second;
        if (::write(master, keys.data(), keys.size()) < 0) break;
        ++next;
        // One read may have brought several prompts, so look for the next one before waiting for
        // more output.
        continue;
      }
    }
    int64_t left = deadline - nowMs();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    struct pollfd fd = {master, POLLIN, 0};
    int r = ::poll(&fd, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    // After a timeout the loop returns to the deadline check, which then kills the program.
    if (r <= 0) continue;
    ssize_t got = ::read(master, buf, sizeof buf);
    if (got <= 0) break;  // EIO once the program has ended and closed the terminal
    result.output.append(buf, static_cast<size_t>(got));
  }
  ::close(master);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed at the deadline has not exited by itself and keeps the -1.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}

TEST(RegistrationRun, NothingOfThePasswordIsEchoedOnATerminal) {
  KobsSandbox box;
  auto run = runOnPty(box, {"a", "abcd1234"},
                      {{"User Password:", "hunter22\r"}, {"Type Again:", "hunter22\r"}, {"Your handle: ", "Pty user\r"}});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("Thank you for your join!"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Pty user"), std::string::npos) << run.output;  // the handle is echoed
  // Searching for the beginning of the password also catches an echo that was cut short.
  EXPECT_EQ(run.output.find("hunter"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("*"), std::string::npos) << run.output;  // not even as stars
  std::string file = box.read("usr/userfile.kob");
  ASSERT_EQ(file.size(), 82u);
  EXPECT_EQ(file.find("hunter22"), std::string::npos);

  // The second run finds the ID registered and goes through the password change, where three
  // secret answers must stay unseen.
  auto login = runOnPty(box, {"a", "abcd1234"},
                        {{"User Password:", "hunter22\r"}, {"New Password:", "other\r"}, {"Type Again:", "other\r"}});
  EXPECT_EQ(login.exitStatus, 0) << login.output;
  EXPECT_NE(login.output.find("Password changed."), std::string::npos) << login.output;
  EXPECT_EQ(login.output.find("hunter"), std::string::npos);
  EXPECT_EQ(login.output.find("other"), std::string::npos);
}

}  // namespace
}  // namespace kobs
