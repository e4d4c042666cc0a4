// Runs the built kobs executable as a user would: in a fresh directory of its own with its
// own kobs.cfg and working directories, with the given standard input and a controlled
// environment, and gives back its exit status and the bytes it printed. For end-to-end
// tests of every mode.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kobs::testing {

struct KobsRunOptions {
  std::string input;  // bytes on standard input (then end of input)
  // Environment entries set for the run, over the defaults (PATH, HOME = the sandbox,
  // LC_ALL=C, TERM=dumb, and the sanitizer options of the test run). An empty value
  // removes the entry.
  std::map<std::string, std::string> environment;
  int timeoutMs = 20000;
};

struct KobsRunResult {
  int exitStatus = -1;  // the status it exited with; -1 when killed by a signal
  int signal = 0;       // the signal that ended it, 0 when it exited
  bool timedOut = false;
  std::string output;   // standard output
  std::string errors;   // standard error
};

// A sandbox for runs of kobs: a TempDir holding kobs.cfg (the default names the six
// working directories log\ usr\ upl\ tmp\ prf\ mcr\ and the Shift-JIS terminal, so output
// is the program's own bytes) and those directories, created.
class KobsSandbox {
 public:
  KobsSandbox();

  TempDir& dir() { return dir_; }
  // Host path of a file inside the sandbox ("log/notefile.kob").
  std::string file(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::string& contents) const { dir_.write(name, contents); }
  std::string read(const std::string& name) const { return dir_.read(name); }
  bool exists(const std::string& name) const { return dir_.exists(name); }

  // Replaces kobs.cfg (lines ended by CR LF as the caller writes them).
  void writeConfig(const std::string& contents) const { dir_.write("kobs.cfg", contents); }
  // The default kobs.cfg followed by more settings.
  void addConfig(const std::string& settings) const;
  static std::string defaultConfig();

  // Runs kobs with the arguments (not counting the program itself) in the sandbox.
  KobsRunResult run(const std::vector<std::string>& args, const KobsRunOptions& options = {}) const;

 private:
  TempDir dir_;
};

// Runs an executable with arguments (argv[0] included) in a working directory. The
// building block of KobsSandbox::run, open for runs of a copied binary.
KobsRunResult runProgram(const std::string& program, const std::vector<std::string>& argv,
                         const std::string& workingDir, const KobsRunOptions& options);

}  // namespace kobs::testing
