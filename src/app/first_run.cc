// --help, --version and --init: see first_run.h.
#include "app/first_run.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include "app/embedded_files.h"
#include "config/config.h"
#include "app/usage_screen.h"
#include "console/program_texts.h"
#include "platform/terminal.h"

namespace kobs {

namespace {

// The working directories of the default settings, in the order kobs.cfg names them.
constexpr const char* kWorkingDirectories[] = {"log", "usr", "upl", "tmp", "prf", "mcr"};
constexpr const char* kUserFileName = "userfile.kob";
constexpr const char* kConfigName = "kobs.cfg";

// A place inside the directory being set up: its DOS-style path for the Env, and the
// name shown to the person, with the host's separator.
struct Place {
  std::string path;
  std::string shown;
};

Place placeIn(const std::string& dir, const std::string& name) {
  if (dir.empty()) return {name, name};
  char last = dir.back();
  bool separated = last == '/' || last == '\\';
  return {separated ? dir + name : dir + "\\" + name, separated ? dir + name : dir + "/" + name};
}

bool directoryExists(Env& env, const std::string& path) {
  std::unique_ptr<File> file;
  return env.openFile(path, OpenMode::kRead, &file).code() == EISDIR;
}

// Makes a directory unless it is there; false (and reported) when it cannot be made.
bool makeDirectory(Env& env, const std::string& path, const std::string& shown) {
  if (directoryExists(env, path)) {
    consolePrintf("kept %s (already there)\n", shown.c_str());
    return true;
  }
  Status st = env.createDirectory(path);
  if (!st.isOk() || !directoryExists(env, path)) {
    reportError("cannot make the directory " + shown + ": " + st.message());
    return false;
  }
  consolePrintf("made %s\n", shown.c_str());
  return true;
}

// Creates a file new with the bytes, leaving a file of that name as it is.
bool makeFile(Env& env, const std::string& path, const std::string& shown, std::string_view bytes) {
  std::unique_ptr<File> file;
  Status st = env.openFile(path, OpenMode::kCreateNew, &file);
  if (st.code() == EEXIST) {
    consolePrintf("kept %s (already there)\n", shown.c_str());
    return true;
  }
  if (st.isOk()) st = file->writeAt(0, bytes.data(), bytes.size());
  if (st.isOk()) st = file->sync();
  if (!st.isOk()) {
    file.reset();
    if (!bytes.empty()) (void)env.removeFile(path);  // no half-written file left behind
    reportError("cannot make " + shown + ": " + st.message());
    return false;
  }
  consolePrintf("made %s\n", shown.c_str());
  return true;
}

void showVersion() { consolePrintf("==< Kob Reader ver%s >==\n", kVersionText); }

}  // namespace

bool workingDirectoryMissing(Env& env, const Config& config) {
  for (const std::string* dir : {&config.logDir, &config.userDir, &config.uploadDir, &config.tempDir,
                                 &config.profileDir, &config.macroDir}) {
    if (!dir->empty() && !directoryExists(env, *dir)) return true;
  }
  return false;
}

StartOption startOptionOf(const std::vector<std::string>& args) {
  if (args.size() < 2) return StartOption::kNone;
  const std::string& first = args[1];
  if (first == "--help") return StartOption::kHelp;
  if (first == "--version") return StartOption::kVersion;
  if (first == "--init") return StartOption::kInit;
  return StartOption::kNone;
}

int runStartOption(Env& env, StartOption option, const std::vector<std::string>& args) {
  switch (option) {
    case StartOption::kHelp:
      if (args.size() != 2) break;
      (void)showUsage();  // asked for, so the run succeeds
      return 0;
    case StartOption::kVersion:
      if (args.size() != 2) break;
      showVersion();
      return 0;
    case StartOption::kInit:
      if (args.size() > 3) break;
      return initWorkingDirectory(env, args.size() == 3 ? args[2] : std::string());
    case StartOption::kNone:
      return 0;
  }
  return showUsage();
}

int initWorkingDirectory(Env& env, const std::string& dir) {
  if (!dir.empty() && !makeDirectory(env, dir, dir)) return 1;
  bool ok = true;
  for (const char* name : kWorkingDirectories) {
    Place place = placeIn(dir, name);
    ok = makeDirectory(env, place.path, place.shown) && ok;
  }
  for (const EmbeddedFile& file : embeddedFiles()) {
    const std::string name(file.name);
    Place place = placeIn(dir, name == kConfigName ? name : "usr\\" + name);
    ok = makeFile(env, place.path, placeIn(dir, name == kConfigName ? name : "usr/" + name).shown, file.bytes) && ok;
  }
  Place users = placeIn(dir, std::string("usr\\") + kUserFileName);
  ok = makeFile(env, users.path, placeIn(dir, std::string("usr/") + kUserFileName).shown, std::string_view()) && ok;
  if (ok) {
    consoleWrite("Ready: register a user with \"kobs a\", then import a log with \"kobs l <log>\".\n");
  }
  return ok ? 0 : 1;
}

}  // namespace kobs
