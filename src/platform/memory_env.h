// An Env whose files and directories live in memory, for the fuzz targets and for tests
// that need no real disk. It keeps the host's rules that the program relies on, so code
// run on it behaves as on the disk:
// - paths are the program's DOS-style paths ('\\' outside a double-byte character, or
//   '/', separates; "." and ".." are followed, ".." of the root is the root); relative
//   paths start at the root;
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
//
// A fuzz target runs every input on it: finding a path allocates nothing and copies no
// part of it, opening a file that exists allocates only the File handed out, and a file
// made after others were removed takes up the room their bytes had.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
  // The same in place, without a copy: valid until the file is next written, truncated or
  // removed, so only for a caller that looks while nothing else runs.
  bool viewFile(const std::string& path, std::string_view* contents);
  // Makes the file, or replaces what it holds, with `contents` in one step, without a File
  // (a file that is there keeps its name and its room for bytes); fails as opening it with
  // kCreateTruncate would.
  Status writeFile(const std::string& path, std::string_view contents);
  // Removes every file in a directory but those named in `kept` (found whatever their
  // case); its directories stay. Fails when there is no such directory.
  Status removeFilesIn(const std::string& path, std::initializer_list<std::string_view> kept = {});
  // How many files and directories a directory holds (0 when there is no such directory).
  size_t entryCount(const std::string& path);
  // The names of the files and directories in a directory, as they were created, in
  // order of their names; empty when there is no such directory.
  std::vector<std::string> listDirectory(const std::string& path);

 private:
  struct Data;
  struct DataPool;
  class DataRef;
  struct Directory;
  struct Entry;
  class MemoryFile;
  class MemoryLock;
  // Where a path leads: the directory that holds it and its last name there (a view into
  // the path), or an empty name for a directory itself (the root, or a path that ends in
  // "." or "..").
  struct Place {
    Directory* directory = nullptr;
    std::string_view name;
  };
  // Follows the path from the root; false when a directory on the way is missing or is a
  // file. The caller holds mutex_.
  bool findPlace(std::string_view path, Place* place) const;
  // The entry a place names (which must have a name); null when there is none.
  static Entry* entryAt(const Place& place);
  // The place of a file to be opened, written or locked (`verb` names the call in the
  // error) and the file's entry there, if any: ENOENT when a directory on the way is
  // missing, EISDIR when the path names a directory. The caller holds mutex_.
  Status findFilePlace(const std::string& path, const char* verb, Place* place, Entry** entry) const;
  // Makes an entry at a place that names nothing yet: an empty file, or a directory.
  Entry* addFile(const Place& place);
  static Entry* addDirectory(const Place& place);
  // The directory a place is or names; null when it names a file or nothing.
  static Directory* directoryAt(const Place& place);
  // The bytes of the file at path; null when there is none.
  DataRef fileData(const std::string& path);

  mutable std::mutex mutex_;
  std::shared_ptr<DataPool> pool_;  // before root_: the files' bytes go back to it
  std::unique_ptr<Directory> root_;
  std::map<std::string, std::string> environment_;
  LocalTime time_;
};

}  // namespace kobs
