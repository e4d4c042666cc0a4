// forkpty and the reading and typing on the master side (see pty_child.h).
#include "support/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace kobs::testing {

PtyChild::PtyChild(const std::string& program, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env, const std::string& workingDir) {
  // Prepared before fork: the child only sets its environment and execs.
  std::vector<std::string> entries = {"LC_ALL=C", "TERM=dumb"};
  entries.insert(entries.end(), env.begin(), env.end());
  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  // The child waits until the parent has taken the terminal's settings as they were
  // before anything ran on it: a child that went ahead could switch to raw mode first.
  int go[2] = {-1, -1};
  if (::pipe2(go, O_CLOEXEC) != 0) return;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    ::close(go[1]);
    char c;
    while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    for (std::string& e : entries) ::putenv(e.data());
    if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), cargv.data());
    ::_exit(127);
  }
  ::close(go[0]);
  if (master_ >= 0) ::tcgetattr(master_, &initial_);
  ::close(go[1]);  // the child goes on (it reads the end of the pipe)
}

PtyChild::~PtyChild() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

bool PtyChild::waitFor(const std::string& marker) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (output_.find(marker, seen_) == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    struct pollfd p = {master_, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) continue;
    char buf[512];
    ssize_t r = ::read(master_, buf, sizeof buf);
    if (r <= 0) return false;
    output_.append(buf, static_cast<size_t>(r));
  }
  seen_ = output_.find(marker, seen_) + marker.size();
  return true;
}

void PtyChild::type(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

bool PtyChild::waitStopped() {
  int status = 0;
  if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(status)) return true;
  reaped_ = true;
  return false;
}

int PtyChild::finish() {
  int status = 0;
  waitFor("\x01never\x01");  // reads to the end of the child's side
  // A child that does not end (a key it never saw) is killed after 10 seconds, so that the
  // test fails with what it printed instead of hanging until the test runner's timeout.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    struct pollfd none = {-1, 0, 0};
    ::poll(&none, 1, 10);
  }
  reaped_ = true;
  return status;
}

struct termios PtyChild::settings() const {
  struct termios t {};
  ::tcgetattr(master_, &t);
  return t;
}

}  // namespace kobs::testing
