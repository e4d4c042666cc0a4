// A child process on the far side of a new pseudo-terminal, for tests of what a user at a
// real terminal sees: the test reads the child's output and types on the master side, and
// looks at the terminal's settings, which the master shares with the child's side.
// Everything is synchronised on the child's output or its wait status, never on time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace kobs::testing {

class PtyChild {
 public:
  // Runs program with argv (argv[0] included) on a new 80x25 pseudo-terminal, in
  // workingDir (empty: the test's own), with LC_ALL=C and TERM=dumb and then the entries
  // of env ("NAME=value") set over the test's environment.
  PtyChild(const std::string& program, const std::vector<std::string>& argv,
           const std::vector<std::string>& env, const std::string& workingDir = "");
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }

  // Reads until the output after the last marker found holds marker (true), or 10 seconds
  // pass or the child's side closes (false).
  bool waitFor(const std::string& marker);
  void type(const std::string& bytes);
  // Waits until the child has stopped (Ctrl-Z); false when it ended instead.
  bool waitStopped();
  // Waits for the child to end and drains what it wrote; the raw wait status. A child that has
  // not ended 10 seconds after its side closed (or after 10 seconds of reading, when a
  // grandchild holds the side open) is killed, so a hang fails the test.
  int finish();

  struct termios settings() const;
  const struct termios& initialSettings() const { return initial_; }
  const std::string& output() const { return output_; }
  // The output after the last marker found by waitFor.
  std::string unseenOutput() const { return output_.substr(seen_); }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  struct termios initial_ {};
  std::string output_;
  size_t seen_ = 0;
};

}  // namespace kobs::testing
