// An Env whose files and directories live in memory, for the fuzz targets and for tests
// that need no real disk. It keeps the host's rules that the program relies on, so code
// run on it behaves as on the disk:
// - paths are the program's DOS-style paths ('\\' outside a double-byte character, or
//   '/', separates; "." and ".." are followed); relative paths start at the root;
// - an existing file or directory is found whatever the ASCII case of each component
//   (a Shift-JIS trail byte compares exactly), a created one keeps the case given;
// - a file is created only in an existing directory; kRead and kReadWrite need the file,
//   kCreateNew fails with EEXIST when anything has the name; a file opened for reading
//   cannot be written;
// - an open file stays readable and writable after it is renamed or removed, and a
//   rename replaces its target in one step;
// - a lock file is held by one holder at a time (EWOULDBLOCK for the next);
// - no command can be run, the clock and the environment are what the caller sets.
//
// Every operation may be called from several threads at once.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"

namespace kobs {

class MemoryEnv final : public Env {
 public:
  MemoryEnv();
  ~MemoryEnv() override;
  MemoryEnv(const MemoryEnv&) = delete;
  MemoryEnv& operator=(const MemoryEnv&) = delete;

  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status removeFile(const std::string& path) override;
  Status renameFile(const std::string& from, const std::string& to) override;
  bool fileExists(const std::string& path) override;
  bool anyFileMatches(const std::string& pattern) override;
  Status createDirectory(const std::string& path) override;
  Status lockFile(const std::string& path, std::unique_ptr<FileLock>* lock) override;
  // There is no shell: -1, as for a command that could not be started.
  int runCommand(const std::string& command) override;
  LocalTime localTime() override;
  std::string environmentVariable(const std::string& name) override;
  std::string executablePath() override;

  // For the caller that sets the scene and looks at the outcome.
  void setLocalTime(const LocalTime& time);
  void setEnvironmentVariable(const std::string& name, const std::string& value);
  // Makes the directory and every missing one above it.
  Status createDirectories(const std::string& path);
  // The whole contents of a file; false when there is no such file.
  bool readFile(const std::string& path, std::string* contents);
  // The names of the files and directories in a directory, as they were created, in
  // order of their names; empty when there is no such directory.
  std::vector<std::string> listDirectory(const std::string& path);

 private:
  struct Node;
  struct Data;
  class MemoryFile;
  class MemoryLock;

  // The key of a path: its components, "." and ".." followed, each in the form that
  // compares without regard to ASCII case, joined by '/'. "" is the root.
  static std::string keyOf(const std::string& path, std::string* lastName);
  static std::string parentKey(const std::string& key);
  // True for the root and for a directory node; the caller holds mutex_.
  bool hasDirectory(const std::string& key) const;

  mutable std::mutex mutex_;
  std::map<std::string, Node> nodes_;  // by key; the root is no node
  std::set<std::string> locks_;        // keys of the lock files held
  std::map<std::string, std::string> environment_;
  LocalTime time_;
};

}  // namespace kobs
