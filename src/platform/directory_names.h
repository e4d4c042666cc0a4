// The names in host directories, for the lookup of a name whatever its case: reading a
// directory of thousands of files for every missing file (a scratch file, an unsorted
// mark) cost more than the import's own work, so each directory is read once and its names
// kept, with the directory's modification time to tell when they are out of date.
//
// What must stay true: a change that another program makes is seen when it moves the
// directory's modification time. Changes this process makes through the Env are applied to
// the kept names at once (added, removed). What is missed: another program's change in the
// same clock tick as this process's reading of the directory or its own change there, until
// the directory changes again; kobs looks up mostly its own files, in its own directories,
// and the store's lock keeps another kobs out.
//
// A directory this process owns (it holds a lock there that every program changing the
// directory takes first, see Env::lockFile) changes only through this process while it is
// owned: its names, once read or checked, answer every lookup without a look at the
// directory, and a change made here costs no look either. They are read again when the
// directory is no longer owned, and after a program this process ran (which holds no lock
// of its own). Safe to use from several threads.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kobs {

class DirectoryNames {
 public:
  // The keys under which an entry is found (its name folded to one case, say).
  using Keys = std::function<std::vector<std::string>(const std::string& entry)>;
  explicit DirectoryNames(Keys keys) : keys_(std::move(keys)) {}

  enum class Found { kEntry, kNoEntry, kNoDirectory };
  // The entry of hostDir ("." for the current directory) found under key, `preferred`
  // among several that share the key; kNoDirectory when the directory cannot be read.
  Found find(std::string_view hostDir, std::string_view key, std::string_view preferred, std::string* entry);
  // This process has made entry in hostDir (created it, renamed onto it) or removed it.
  void added(std::string_view hostDir, const std::string& entry);
  void removed(std::string_view hostDir, const std::string& entry);
  // True when the names of hostDir are kept and need no look at the directory (it is owned
  // and they were read or checked since): they then tell whether any name is there.
  bool known(std::string_view hostDir);
  // From own until the matching disown, hostDir changes only through this process.
  void own(const std::string& hostDir);
  void disown(const std::string& hostDir);
  // Another program may have changed the owned directories (one that this process ran):
  // their names are read again at the next lookup.
  void readOwnedAgain();

 private:
  // Looked up by views, so that a lookup makes no string of the directory or the key.
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    // Read or checked while the directory was owned: no look at the directory is needed.
    bool trusted = false;
    // key -> entry; names that differ only in what the key folds away share a key
    std::unordered_multimap<std::string, std::string, ViewHash, std::equal_to<>> entries;
  };
  bool current(std::string_view hostDir, Listing** listing);
  void changed(std::string_view hostDir, const std::string& entry, bool present);
  void distrust(Listing& listing);

  Keys keys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Listing, ViewHash, std::equal_to<>> listings_;
  std::unordered_map<std::string, int> owned_;  // directory -> owners
  Listing scratch_;  // the names read for one lookup, not kept
};

}  // namespace kobs
