// What one run owns while its mode runs (the notes store, then the user file, both opened
// here and closed in reverse order when the context ends) and the entry into each mode.
// Modes whose module is not in this build say so and return. Each mode entry answers the
// run's exit status: 0, or 1 when something asked for failed or the usage screen was shown.
#pragma once

#include <memory>
#include <string>

#include "config/config.h"
#include "platform/env.h"

namespace kobs {

class Console;
class LogImporter;
class NoteStore;
class UserFile;

class ModeContext {
 public:
  ModeContext(Env& env, Config& config);
  virtual ~ModeContext();
  ModeContext(const ModeContext&) = delete;
  ModeContext& operator=(const ModeContext&) = delete;

  // Opens the store's catalogue and the user file. False ends the run at once with status 1
  // (the store is locked by another kobs: its message has been printed).
  virtual bool open();

  Config& config() { return config_; }
  Env& env() { return env_; }
  NoteStore& store() { return *store_; }
  UserFile& users() { return *users_; }
  // The keyboard and screen of the dialogues, made when a mode first asks for it (the
  // keyboard is then in raw mode until the context ends).
  Console& dialogueConsole();

  // The mode entries (virtual so that tests can watch the dispatch).
  virtual int runReader(const std::string& userId);
  virtual int registerUser(const std::string& userId);
  virtual int importLogFile(const std::string& path);
  virtual int expireAndRebuild(const std::string& date);
  virtual int writeSelectiveReadList();

 private:
  Env& env_;
  Config& config_;
  std::unique_ptr<NoteStore> store_;  // made first, destroyed last
  std::unique_ptr<UserFile> users_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<LogImporter> importer_;  // made at the first log; destroyed first
};

}  // namespace kobs
