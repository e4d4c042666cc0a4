// fork/exec of the kobs binary with pipes on its standard streams, a deadline, and a kill
// of the child when it is passed, so that a hung run fails its test instead of the suite.
#include "support/kobs_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kobs::testing {

namespace {

// Runs an executable with its standard streams on pipes and collects what it prints and how it
// ends. A sandbox run adds the program name and a HOME, then hands over to runProgram, which
// builds the environment, forks, and serves the pipes from one poll loop against a monotonic
// deadline. The child is reaped after the parent's pipe ends are closed.
int64_t nowMs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // 2 s and 345678901 ns give 2345.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// The directories made here are the ones defaultConfig names, so the two lists must change
// together.
KobsSandbox::KobsSandbox() {
  for (const char* d : {"log", "usr", "upl", "tmp", "prf", "mcr"}) dir_.makeDir(d);
  writeConfig(defaultConfig());
}

std::string KobsSandbox::defaultConfig() {
  return "#log\r\nlog\\\r\n#usr\r\nusr\\\r\n#upl\r\nupl\\\r\n#tmp\r\ntmp\\\r\n"
         "#prf\r\nprf\\\r\n#mcr\r\nmcr\\\r\n#trm\r\ndumb\r\n#enc\r\nsjis\r\n";
}

// Starts from the defaults again, so a second call drops the settings of the first.
void KobsSandbox::addConfig(const std::string& settings) const { writeConfig(defaultConfig() + settings); }

KobsRunResult KobsSandbox::run(const std::vector<std::string>& args, const KobsRunOptions& options) const {
  std::vector<std::string> argv = {"kobs"};
  argv.insert(argv.end(), args.begin(), args.end());
  KobsRunOptions withHome = options;
  // Looks for the name, not a value: a HOME given as empty is left alone here and then removed by
  // runProgram.
  if (withHome.environment.find("HOME") == withHome.environment.end()) withHome.environment["HOME"] = dir_.path();
  return runProgram(KOBS_BINARY, argv, dir_.path(), withHome);
}

KobsRunResult runProgram(const std::string& program, const std::vector<std::string>& argv,
                         const std::string& workingDir, const KobsRunOptions& options) {
  KobsRunResult result;
  // Apart from the sanitizer options, nothing is inherited from the test's own environment.
  std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}, {"TERM", "dumb"}};
  // A sanitized build of kobs runs with the sanitizer settings of the tests.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  for (const auto& [name, value] : options.environment) {
    if (value.empty()) {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  std::vector<std::string> envText;
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);

  // Everything exec needs is prepared before fork: the child only calls async-signal-safe
  // functions.
  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  // These pointers reach into envText, which must not change before the fork: growing it could
  // move the strings.
  std::vector<char*> cenv;
  for (std::string& e : envText) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  int in[2], out[2], err[2];
  // Close-on-exec keeps the spare ends out of the program, which would never see end of input
  // while holding the write end itself. The dup2 copies do not carry the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
  pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // 126 tells of a directory that could not be entered, 127 of a failed exec, unless the program
    // itself exits with those.
    if (::chdir(workingDir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), cargv.data(), cenv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);

  size_t written = 0;
  int inFd = in[1];
  if (options.input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = out[0], errFd = err[0];
  int64_t deadline = nowMs() + options.timeoutMs;
  char buf[65536];
  // Ends when both outputs are closed, not when the child exits; input still unsent by then is
  // dropped.
  while (outFd >= 0 || errFd >= 0) {
    int64_t left = deadline - nowMs();
    if (left <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    struct pollfd fds[3];
    int n = 0;
    int outIx = -1, errIx = -1, inIx = -1;
    // Closed pipes are left out, so positions shift: with output closed, errors take 0 and input
    // 1.
    if (outFd >= 0) { fds[n] = {outFd, POLLIN, 0}; outIx = n++; }
    if (errFd >= 0) { fds[n] = {errFd, POLLIN, 0}; errIx = n++; }
    if (inFd >= 0) { fds[n] = {inFd, POLLOUT, 0}; inIx = n++; }
    int r = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left));
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int ix, int* fd, std::string* to) {
      if (ix < 0 || fds[ix].revents == 0) return;
      ssize_t got = ::read(*fd, buf, sizeof buf);
      if (got > 0) {
        to->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(*fd);
        *fd = -1;
      }
    };
    drain(outIx, &outFd, &result.output);
    drain(errIx, &errFd, &result.errors);
    if (inIx >= 0 && fds[inIx].revents != 0) {
      ssize_t w = (fds[inIx].revents & POLLOUT)
                      ? ::write(inFd, options.input.data() + written, options.input.size() - written)
                      : -1;
      if (w > 0) written += static_cast<size_t>(w);
      // Closing gives the child its end of input once everything is sent. As SIGPIPE is ignored, a
      // child that closed its input shows up as w < 0.
      if (w < 0 || written == options.input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  if (outFd >= 0) ::close(outFd);
  if (errFd >= 0) ::close(errFd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace kobs::testing
