// The Env of the real host: POSIX files and processes, with DOS path mapping and
// case-insensitive lookup of existing path components.
//
// The lookup costs the host as few calls as the answer allows, since the store opens and
// makes three files at every board it visits: a plain (ASCII) name is asked of the host as
// given, in the call that does the work (open, unlink, rename), and only the answer that it
// is missing sends the lookup to the directory's kept names (DirectoryNames) for another
// case of it; a name found missing is then made with O_EXCL, so that the Env knows it made
// the file (empty, a new name in its directory), and a file someone else made meanwhile is
// opened as an existing one. In a directory whose names are
// known (its lock is held, see env.h) the kept names answer alone. Names with Japanese
// characters go the full way, component by component, in both their encodings.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/directory_names.h"
#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/locale.h"
#include "platform/signals.h"

namespace kobs {

namespace {

// Runs a system call again while a signal interrupts it; its answer, or -1 with errno set.
template <typename Call>
int retryInterrupted(Call call) {
  int r;
  do {
    r = call();
  } while (r != 0 && errno == EINTR);
  return r;
}

// The host has no such call for this file system (some cannot flush a directory): there
// is nothing to wait for.
bool unsupported(int error) { return error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == ESPIPE; }

bool hostEntryExists(const std::string& hostPath) {
  struct stat st;
  return ::lstat(hostPath.c_str(), &st) == 0;
}

// Whether the host's file names are UTF-8 (its locale says so): names the program makes
// are then given to the host in UTF-8. Existing names are found in either form.
bool hostNamesAreUtf8() {
  static const bool utf8 = localeIsUtf8();
  return utf8;
}

bool hasHighBytes(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The names of the directories looked into, kept between lookups; every change made here
// is told to it. An entry is found under its DOS name whatever its case, and a UTF-8 name
// that converts under its Shift-JIS form too.
DirectoryNames& directoryNames() {
  static DirectoryNames names([](const std::string& entry) {
    std::vector<std::string> keys{dosNameKey(entry)};
    if (hasHighBytes(entry)) {
      std::string sjis = programNameForm(entry, true);
      if (sjis != entry) keys.push_back(dosNameKey(sjis));
    }
    return keys;
  });
  return names;
}

// A host directory as the kept names name it: no trailing '/', "." for the current one.
// As a view into the path: the store's every file open and look-up goes through here.
std::string_view listingKeyOf(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return dir.empty() ? "." : dir;
}
std::string listingKey(std::string_view dir) { return std::string(listingKeyOf(dir)); }

// The directory (as listingKeyOf gives it) and the name of a host path, as views into it.
std::pair<std::string_view, std::string_view> hostPathParts(std::string_view host) {
  size_t slash = host.rfind('/');
  if (slash == std::string_view::npos) return {".", host};
  return {slash == 0 ? "/" : listingKeyOf(host.substr(0, slash)), host.substr(slash + 1)};
}
std::pair<std::string, std::string> splitHostPath(const std::string& host) {
  auto [dir, name] = hostPathParts(host);
  return {std::string(dir), std::string(name)};
}

void noteAdded(const std::string& host) {
  auto [dir, name] = hostPathParts(host);
  directoryNames().added(dir, std::string(name));
}
void noteRemoved(const std::string& host) {
  auto [dir, name] = hostPathParts(host);
  directoryNames().removed(dir, std::string(name));
}

// Finds the entry of `dir` that is the DOS name `name` (Shift-JIS, ASCII case ignored),
// whatever form the host holds it in. Returns false when there is none.
bool findEntry(const std::string& dir, const std::string& name, std::string* found) {
  return directoryNames().find(listingKeyOf(dir), dosNameKey(name), name, found) == DirectoryNames::Found::kEntry;
}

// The host form of one component below `resolved` (a host directory path ending in '/',
// or empty): the first form of it that exists, then any entry that is the same DOS name,
// and for a missing one the form in which the host's own names are written. `missing`
// tells that its only form has just been looked for and is not there.
std::string resolveComponent(const std::string& resolved, const std::string& component, bool missing = false) {
  if (component == "." || component == "..") return component;
  std::vector<std::string> forms = hostNameForms(component, hostNamesAreUtf8());
  for (const std::string& form : forms) {
    if (!missing && hostEntryExists(resolved + form)) return form;
  }
  std::string match;
  if (findEntry(resolved.empty() ? "." : resolved, component, &match)) return match;
  return forms.front();
}

// Maps a DOS-style path to the host path of the existing entry it names (whatever the
// case and the encoding of its components), or, for a missing entry, to the path in the
// host's encoding with the case given.
std::string resolveHostPath(const std::string& dosPath) {
  std::string path = dosToHostSeparators(dosPath);
  if (path.empty()) return path;
  const bool plain = !hasHighBytes(path);
  if (plain) {
    if (hostEntryExists(path)) return path;  // the usual case, with no conversion
  } else {
    for (const std::string& form : hostNameForms(path, hostNamesAreUtf8())) {
      if (hostEntryExists(form)) return form;
    }
  }

  std::string resolved;
  size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    size_t end = (slash == std::string::npos) ? path.size() : slash;
    std::string component = path.substr(start, end - start);
    // The last component under the directories as given is the path looked for above.
    const bool missing = plain && slash == std::string::npos && path.compare(0, start, resolved) == 0;
    if (!component.empty()) resolved += resolveComponent(resolved, component, missing);
    if (slash == std::string::npos) break;
    resolved += '/';
    start = slash + 1;
  }
  return resolved;
}

// A path the host can take as it stands for a name looked up whatever its case: ASCII,
// separators mapped. The host's answer for it tells whether it is there as given; only when
// it is not is its directory looked into.
bool isPlain(const std::string& host) { return !host.empty() && !hasHighBytes(host); }

// The host forms of the directories of plain paths, found whatever their case ("LOG" for
// the program's "log"), so that a name missing as given needs no look at each directory
// above it. A form is kept once the directory was found there (read, opened, a file made
// in it) and forgotten when it is no longer there; it may stay behind another program's
// renaming of the directory to another case only until an operation in it finds nothing.
class DirectoryForms {
 public:
  // The host form of the directory `dir` (a plain path), *kept telling that it is one kept.
  std::string find(const std::string& dir, bool* kept) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = forms_.find(dir);
      *kept = it != forms_.end();
      if (*kept) return it->second;
    }
    return resolveHostPath(dir);
  }
  void keep(const std::string& dir, const std::string& host) {
    std::lock_guard<std::mutex> lock(mutex_);
    forms_[dir] = host;
  }
  void forget(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    forms_.erase(dir);
  }
  // Whether the form kept for `dir` is `dir` itself: then find() answers it as it stands.
  bool keptAsGiven(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = forms_.find(dir);
    return it != forms_.end() && it->second == dir;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> forms_;
};

DirectoryForms& directoryForms() {
  static DirectoryForms forms;
  return forms;
}

// A plain path taken apart: its directory as given ("" for the current one), the host
// form of that directory, and its name.
struct PlainPath {
  explicit PlainPath(const std::string& host) {
    size_t slash = host.rfind('/');
    name = slash == std::string::npos ? host : host.substr(slash + 1);
    if (slash == 0) hostDir = "/";
    named = slash != std::string::npos && slash != 0;
    if (named) {
      dir = host.substr(0, slash);
      hostDir = directoryForms().find(dir, &kept);
    }
  }
  // The path of `entry` in the directory as found.
  std::string in(const std::string& entry) const {
    if (hostDir.empty()) return entry;
    return hostDir.back() == '/' ? hostDir + entry : hostDir + "/" + entry;
  }
  // The directory was found as given (nearly always): in(name) is the path taken apart.
  bool foundAsGiven() const { return !named || (hostDir == dir && dir.back() != '/'); }
  // The directory was found there: its form is kept.
  void found() {
    if (named && !kept) directoryForms().keep(dir, hostDir);
    kept = true;
  }
  // A kept form led nowhere: the directory is looked for again. False when it was no kept one.
  bool lookAgain() {
    if (!named || !kept) return false;
    directoryForms().forget(dir);
    hostDir = directoryForms().find(dir, &kept);
    return true;
  }

  std::string dir, hostDir, name;
  bool named = false;  // a directory other than the current one or the root
  bool kept = false;
};

// For a plain path that the host has just answered missing as given: the entry of its
// directory that is the same DOS name whatever its case (kEntry, *host its path), or
// kNoEntry with *host the name as given in its directory as found (whatever that
// directory's case), or kNoDirectory when the directory is not there.
DirectoryNames::Found findOtherCase(const std::string& plain, std::string* host) {
  PlainPath p(plain);
  *host = plain;
  // The directory itself, or the one above it: no entry to look for, only the directory.
  if (p.name.empty() || p.name == "." || p.name == "..") {
    *host = p.in(p.name);
    return DirectoryNames::Found::kNoEntry;
  }
  for (;;) {
    std::string entry;
    auto found = directoryNames().find(listingKeyOf(p.hostDir), dosNameKey(p.name), p.name, &entry);
    if (found == DirectoryNames::Found::kNoDirectory) {
      if (p.lookAgain()) continue;
      return found;
    }
    p.found();
    if (found == DirectoryNames::Found::kEntry && entry != p.name) {
      *host = p.in(entry);
    } else if (!p.foundAsGiven()) {
      *host = p.in(p.name);
    }
    return found;
  }
}

// fileExists for a plain host path in a directory whose names are known, as findOtherCase
// would answer it, without taking the path apart into strings: when the directory's form is
// the one given (it nearly always is; else false, and findOtherCase is needed), the kept
// names tell whether the name is there in any case, and only a name that is gets a look.
bool knownNameExists(const std::string& host, bool* exists) {
  const size_t slash = host.rfind('/');
  const std::string_view name = std::string_view(host).substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string_view dir = hostPathParts(host).first;
  const bool named = slash != std::string::npos && slash != 0;
  if (named && (host[slash - 1] == '/' || !directoryForms().keptAsGiven(host.substr(0, slash)))) return false;
  std::string entry;
  switch (directoryNames().find(dir, dosNameKey(name), name, &entry)) {
    case DirectoryNames::Found::kNoDirectory: return false;
    case DirectoryNames::Found::kNoEntry: *exists = false; return true;
    case DirectoryNames::Found::kEntry: break;
  }
  struct stat st;
  const std::string found = entry == name ? host : host.substr(0, slash + 1) + entry;
  *exists = ::stat(found.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  return true;
}

// As resolveHostPath for a file known to be missing whatever its case: only its directory
// is looked up, the name kept as given (in the host's encoding).
std::string resolveMissingHostPath(const std::string& dosPath) {
  std::string path = dosToHostSeparators(dosPath);
  size_t slash = path.rfind('/');
  std::string name = hostNameForms(slash == std::string::npos ? path : path.substr(slash + 1), hostNamesAreUtf8()).front();
  if (slash == std::string::npos) return name;
  if (slash == 0) return "/" + name;
  return resolveHostPath(path.substr(0, slash)) + "/" + name;
}

// A host file. The size the open saw (from its own fstat, or 0 for a file it made or
// emptied) answers the first size() asked before anything was written through the file:
// the store asks it once at every open of a board file.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path, int64_t sizeAtOpen = -1)
      : fd_(fd), path_(std::move(path)), sizeAtOpen_(sizeAtOpen) {}
  ~PosixFile() override { ::close(fd_); }

  Status readAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    char* p = static_cast<char*>(buf);
    while (done < n) {
      ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return Status::fromErrno("read " + path_);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return Status::ok();
  }

  Status writeAt(uint64_t offset, const void* buf, size_t n) override {
    sizeAtOpen_ = -1;
    size_t done = 0;
    const char* p = static_cast<const char*>(buf);
    while (done < n) {
      ssize_t w = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return Status::fromErrno("write " + path_);
      }
      done += static_cast<size_t>(w);
    }
    return Status::ok();
  }

  Status writePiecesAt(uint64_t offset, const std::vector<std::string_view>& pieces) override {
    sizeAtOpen_ = -1;
    std::vector<struct iovec> iov;
    iov.reserve(std::min<size_t>(pieces.size(), IOV_MAX));
    size_t next = 0;  // the first piece not yet handed to the host
    while (next < pieces.size()) {
      iov.clear();
      for (size_t i = next; i < pieces.size() && iov.size() < IOV_MAX; ++i) {
        iov.push_back({const_cast<char*>(pieces[i].data()), pieces[i].size()});
      }
      ssize_t w = ::pwritev(fd_, iov.data(), static_cast<int>(iov.size()), static_cast<off_t>(offset));
      if (w < 0) {
        if (errno == EINTR) continue;
        return Status::fromErrno("write " + path_);
      }
      // Skips the pieces written whole; a piece written in part is finished on its own.
      size_t done = static_cast<size_t>(w);
      offset += done;
      while (next < pieces.size() && done >= pieces[next].size()) done -= pieces[next++].size();
      if (done > 0) {
        std::string_view rest = pieces[next++].substr(done);
        Status st = writeAt(offset, rest.data(), rest.size());
        if (!st) return st;
        offset += rest.size();
      }
    }
    return Status::ok();
  }

  Status size(uint64_t* bytes) override {
    if (sizeAtOpen_ >= 0) {
      *bytes = static_cast<uint64_t>(sizeAtOpen_);
      sizeAtOpen_ = -1;
      return Status::ok();
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::fromErrno("stat " + path_);
    *bytes = static_cast<uint64_t>(st.st_size);
    return Status::ok();
  }

  Status truncate(uint64_t bytes) override {
    sizeAtOpen_ = -1;
    if (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) return Status::fromErrno("truncate " + path_);
    return Status::ok();
  }

  // The data and the size of the file, not its times: enough for the file to be read back
  // whole after a crash, and the times need no wait for the disk.
  Status sync() override {
    if (retryInterrupted([&] { return ::fdatasync(fd_); }) != 0) return Status::fromErrno("sync " + path_);
    return Status::ok();
  }

  // Between two host files the kernel copies the bytes (copy_file_range), without a trip
  // through this process; where it cannot, the plain read and write copy takes over.
  Status copyTo(uint64_t offset, uint64_t n, File& to, uint64_t toOffset, uint64_t* copied) override {
    auto* target = dynamic_cast<PosixFile*>(&to);
    *copied = 0;
    if (target == nullptr) return File::copyTo(offset, n, to, toOffset, copied);
    target->sizeAtOpen_ = -1;
    while (*copied < n) {
      loff_t in = static_cast<loff_t>(offset + *copied);
      loff_t out = static_cast<loff_t>(toOffset + *copied);
      ssize_t r = ::copy_file_range(fd_, &in, target->fd_, &out, static_cast<size_t>(n - *copied), 0);
      if (r < 0) {
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
          uint64_t rest = 0;
          Status st = File::copyTo(offset + *copied, n - *copied, to, toOffset + *copied, &rest);
          *copied += rest;
          return st;
        }
        return Status::fromErrno("copy " + path_ + " to " + target->path_);
      }
      if (r == 0) break;
      *copied += static_cast<uint64_t>(r);
    }
    return Status::ok();
  }

 private:
  friend class PosixEnv;
  int fd_;
  std::string path_;
  int64_t sizeAtOpen_;  // -1 once asked, or once written through
};

// A log opened for reading once: an ordinary file read with read(2), or a pipe or FIFO,
// opened without waiting for its writer and read only once poll has seen bytes or the
// writer's end. The interrupting signals are blocked from the look at the interruption
// flag until ppoll waits, so a signal that arrives in between still ends the wait.
class PosixInput final : public InputStream {
 public:
  PosixInput(int fd, std::string path, bool pipe) : fd_(fd), path_(std::move(path)), pipe_(pipe) {}
  ~PosixInput() override { ::close(fd_); }

  Status read(void* buf, size_t n, size_t* got) override {
    *got = 0;
    for (;;) {
      if (pipe_) {
        Status st = waitForBytes();
        if (!st) return st;
      }
      ssize_t r = ::read(fd_, buf, n);
      if (r >= 0) {
        *got = static_cast<size_t>(r);
        return Status::ok();
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
      if (errno != EINTR) return Status::fromErrno("read " + path_);
      if (interruptRequested()) return interrupted();
    }
  }

  bool knownSize(uint64_t* bytes) override {
    struct stat st;
    if (pipe_ || ::fstat(fd_, &st) != 0) return false;
    *bytes = static_cast<uint64_t>(st.st_size);
    return true;
  }

 private:
  Status interrupted() const { return Status::error(EINTR, "read " + path_ + ": interrupted"); }

  Status waitForBytes() {
    sigset_t interrupting, previous;
    sigemptyset(&interrupting);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupting, sig);
    ::pthread_sigmask(SIG_BLOCK, &interrupting, &previous);
    Status result;
    for (;;) {
      if (interruptRequested()) {
        result = interrupted();
        break;
      }
      struct pollfd p {};
      p.fd = fd_;
      p.events = POLLIN;
      int r = ::ppoll(&p, 1, nullptr, &previous);
      if (r > 0) break;
      if (r < 0 && errno != EINTR) {
        result = Status::fromErrno("wait for " + path_);
        break;
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
  }

  int fd_;
  std::string path_;
  bool pipe_;
};

// While held, the lock's directory is owned (see DirectoryNames): every kobs that changes
// it holds the lock first.
class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(int fd, std::string dir) : fd_(fd), dir_(std::move(dir)) { directoryNames().own(dir_); }
  ~PosixFileLock() override {
    directoryNames().disown(dir_);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

 private:
  int fd_;
  std::string dir_;
};

// open(2), again while a signal interrupts it.
int openHost(const std::string& host, int flags, mode_t perms = 0666) {
  int fd;
  do {
    fd = ::open(host.c_str(), flags, perms);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int permissionsFor(int flags) { return (flags & O_EXCL) ? 0600 : 0666; }

// Opens a plain path (*host, separators mapped): the name as given first, and only when
// the host answers that it is missing, the same DOS name in another case; a file made new
// is made with O_EXCL under the name as given, in its directory as found. A file made new
// whatever its case (O_EXCL) is looked for in every case first. *host becomes the path
// opened. -1 with errno set on a failure.
int openPlain(std::string* host, int flags, bool missing, bool* made) {
  const bool create = flags & O_CREAT, exclusive = flags & O_EXCL;
  if (missing) {
    PlainPath p(*host);
    bool moved = false;  // *host is no longer the path as given
    for (;;) {
      if (moved || !p.foundAsGiven()) {
        *host = p.in(p.name);
        moved = true;
      }
      int fd = openHost(*host, flags, permissionsFor(flags));
      if (fd < 0 && errno == ENOENT && p.lookAgain()) continue;
      if (fd >= 0) p.found();
      *made = fd >= 0;
      return fd;
    }
  }
  // In a directory whose names are known, they alone tell which name is there ("." and
  // ".." are no names of the kept ones).
  const auto [dir, name] = hostPathParts(*host);
  const bool entry = !name.empty() && name != "." && name != "..";
  if (!exclusive && !(entry && directoryNames().known(dir))) {
    int fd = openHost(*host, flags & ~O_CREAT);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  std::string given = *host;
  DirectoryNames::Found found = findOtherCase(given, host);
  if (found == DirectoryNames::Found::kNoDirectory) {
    errno = ENOENT;
    return -1;
  }
  if (found == DirectoryNames::Found::kEntry || !entry) return openHost(*host, flags, permissionsFor(flags));
  if (!create) {
    errno = ENOENT;
    return -1;
  }
  int fd = openHost(*host, flags | O_EXCL, permissionsFor(flags));
  if (fd >= 0) {
    *made = true;
  } else if (errno == EEXIST && !exclusive) {
    fd = openHost(*host, flags & ~O_CREAT);  // made by someone else a moment ago
    if (fd >= 0) noteAdded(*host);
  }
  return fd;
}

// The host path of the existing entry that a DOS path names whatever its case, or the path
// as given (its directory as found) when there is none: for a name about to be replaced.
std::string existingHostPath(const std::string& path) {
  std::string host = dosToHostSeparators(path);
  if (!isPlain(host)) return resolveHostPath(path);
  std::string given = host;
  if (findOtherCase(given, &host) == DirectoryNames::Found::kNoDirectory) return given;
  return host;
}

// Opens a path with Japanese names by the full lookup of each of its components.
int openResolved(const std::string& path, std::string* host, int flags, bool missing, bool* made) {
  *host = missing ? resolveMissingHostPath(path) : resolveHostPath(path);
  int fd = openHost(*host, flags, permissionsFor(flags));
  *made = fd >= 0 && (flags & O_EXCL);
  return fd;
}

// A write or a wait of fdatasync this long or longer went to a disk (on a tmpfs, the
// benchmark's writes of a board's file take 7 to 17 us, on its disk 56 us to 1 ms).
constexpr std::chrono::microseconds kWorthSharing{50};

// The process's table of file descriptors grown to 1,024 entries (or its limit): growing it
// once the process has threads waits for an RCU grace period, which took up to 17 ms per
// growth on the benchmark's machine (in the middle of an import that opens hundreds of
// boards' files), and costs nothing while it has one. Called before the first thread of the
// Env is made.
void growFileTable() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2) return;
    const int top = static_cast<int>(std::min<rlim_t>(limit.rlim_cur - 1, 1023));
    const int any = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (any < 0) return;
    // The lowest free descriptor from `top` on: none in use is touched.
    const int high = ::fcntl(any, F_DUPFD_CLOEXEC, top);
    if (high >= 0) ::close(high);
    ::close(any);
  });
}

// A thread of the Env's own, made with every signal blocked: the signals stay with the
// threads of the program, whose waits they must end. Throws std::system_error as
// std::thread does when the process is at its limit.
std::thread threadWithoutSignals(std::function<void()> body) {
  growFileTable();
  sigset_t all, previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);  // inherited by the thread made now
  struct Restore {
    sigset_t* previous;
    ~Restore() { ::pthread_sigmask(SIG_SETMASK, previous, nullptr); }
  } restore{&previous};
  return std::thread(std::move(body));
}

// Runs jobs side by side: the writes of a batch of files and the waits of their fdatasync
// calls (see syncFiles). On a journalling file system each wait of a new file waits for a
// commit of the journal, and waits made together share commits (the import of a log of
// 999 boards, which makes 3,000 files, on the benchmark's disk: 0.43 s with the waits one
// after the other, 0.34 s eight at a time). The threads are made at the first batch and
// kept for the life of the process; they block every signal, which stays with the threads
// of the program, whose waits it must end. Jobs are handed out by one counter, so that a
// batch of short jobs costs no more than a wake of the threads; the caller wakes one, and
// each thread that finds jobs left wakes the next, so that the caller pays for one wake.
class SideBySide {
 public:
  // Runs job(i) for every i below n, the calling thread among the runners, and returns
  // once all have run. Without `sideBySide`, when the threads are at another caller's jobs,
  // or when none could be made, the caller runs its own alone.
  void run(size_t n, const std::function<void(size_t)>& job, bool sideBySide = true) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!sideBySide || job_ != nullptr || n < 2 || !startThreads()) {
      lock.unlock();
      for (size_t i = 0; i < n; ++i) job(i);
      return;
    }
    job_ = &job;
    count_ = n;
    next_.store(0);
    ++batch_;
    ++running_;
    work_.notify_one();
    lock.unlock();
    runJobs(job, n);
    lock.lock();
    --running_;
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
  }

 private:
  static constexpr int kThreads = 7;  // with the caller, eight waits at once

  void runJobs(const std::function<void(size_t)>& job, size_t n) {
    for (size_t i = next_.fetch_add(1); i < n; i = next_.fetch_add(1)) job(i);
  }

  // False when no thread could be made (the process is at its limit): the caller's jobs
  // then run one after the other, and the signals stay as they were.
  bool startThreads() {
    if (!threads_.empty()) return true;
    try {
      for (int k = 0; k < kThreads; ++k) startThread();
    } catch (const std::system_error&) {
      // The threads made so far share the waits; the others are not needed.
    }
    return !threads_.empty();
  }

  void startThread() {
    threads_.push_back(threadWithoutSignals([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      uint64_t seen = 0;
      for (;;) {
        work_.wait(lock, [&] { return job_ != nullptr && batch_ != seen; });
        seen = batch_;
        const std::function<void(size_t)>* job = job_;
        const size_t n = count_;
        ++running_;
        lock.unlock();
        if (next_.load() < n) work_.notify_one();
        runJobs(*job, n);
        lock.lock();
        if (--running_ == 0) done_.notify_all();
      }
    }));
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  const std::function<void(size_t)>* job_ = nullptr;  // the batch running, if any
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  uint64_t batch_ = 0;
  int running_ = 0;
  std::vector<std::thread> threads_;  // never ended: the Env lives as long as the process
};

// Runs jobs behind their callers (Env::runBehind), one after the other in the order given,
// on one thread made at the first job and kept for the life of the process. A job whose
// thread cannot be made runs at once in its caller.
class JobsBehind {
 public:
  std::unique_ptr<JobBehind> run(std::function<void()> job) {
    auto queued = std::make_unique<Queued>(this, std::move(job));
    std::unique_lock<std::mutex> lock(mutex_);
    if (!startThread()) {
      lock.unlock();
      queued->job();
      queued->done = true;
      return queued;
    }
    queue_.push_back(queued.get());
    work_.notify_one();
    return queued;
  }

 private:
  struct Queued final : JobBehind {
    Queued(JobsBehind* jobs, std::function<void()> job) : jobs(jobs), job(std::move(job)) {}
    ~Queued() override { Queued::wait(); }
    void wait() override {
      std::unique_lock<std::mutex> lock(jobs->mutex_);
      jobs->done_.wait(lock, [this] { return done; });
    }
    JobsBehind* jobs;
    std::function<void()> job;
    bool done = false;  // under the mutex
  };

  bool startThread() {
    if (started_) return true;
    try {
      thread_ = threadWithoutSignals([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
          work_.wait(lock, [this] { return !queue_.empty(); });
          Queued* next = queue_.front();
          queue_.erase(queue_.begin());
          lock.unlock();
          next->job();
          lock.lock();
          next->done = true;
          done_.notify_all();
        }
      });
    } catch (const std::system_error&) {
      return false;
    }
    started_ = true;
    return true;
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::vector<Queued*> queue_;  // waiting to run; each waited for before it is destroyed
  bool started_ = false;
  std::thread thread_;  // never ended: the Env lives as long as the process
};

class PosixEnv final : public Env {
 public:
  using Env::syncFiles;
  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kCreateTruncate:
      case OpenMode::kCreateMissing: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      case OpenMode::kCreateNew:
      case OpenMode::kCreateNewMissing: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    const bool missing = mode == OpenMode::kCreateMissing || mode == OpenMode::kCreateNewMissing;
    std::string host = dosToHostSeparators(path);
    const bool plain = isPlain(host);
    bool made = false;  // made new here: empty, and no directory
    int fd = plain ? openPlain(&host, flags, missing, &made) : openResolved(path, &host, flags, missing, &made);
    if (fd < 0) {
      if (errno == EISDIR) return Status::error(EISDIR, "open " + path + ": is a directory");
      return Status::fromErrno("open " + path);
    }
    if (made || (!plain && (flags & O_CREAT))) noteAdded(host);
    // Opened for writing, a directory is refused by the open itself; read only, by a look.
    int64_t sizeAtOpen = made || (flags & O_TRUNC) ? 0 : -1;
    if (!made && (flags & O_ACCMODE) == O_RDONLY) {
      struct stat st;
      if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
          ::close(fd);
          return Status::error(EISDIR, "open " + path + ": is a directory");
        }
        sizeAtOpen = static_cast<int64_t>(st.st_size);
      }
    }
    *file = std::make_unique<PosixFile>(fd, path, sizeAtOpen);
    return Status::ok();
  }

  Status openInput(const std::string& path, std::unique_ptr<InputStream>* in) override {
    std::string host = resolveHostPath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return Status::fromErrno("open " + path);
    if (S_ISDIR(st.st_mode)) return Status::error(EISDIR, "open " + path + ": is a directory");
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
      return Status::error(ENODEV, "open " + path + ": neither a file nor a pipe");
    }
    // Never blocks in open: a FIFO without a writer is waited for by the reads.
    int fd;
    do {
      fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::fromErrno("open " + path);
    // What was opened may not be what was looked at a moment before.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
      ::close(fd);
      return Status::error(ENODEV, "open " + path + ": neither a file nor a pipe");
    }
    bool pipe = S_ISFIFO(st.st_mode);
    if (!pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *in = std::make_unique<PosixInput>(fd, path, pipe);
    return Status::ok();
  }

  Status removeFile(const std::string& path) override {
    std::string host = dosToHostSeparators(path);
    const bool plain = isPlain(host);
    if (!plain) host = resolveHostPath(path);
    int r = ::unlink(host.c_str());
    // Missing as given: the same DOS name in another case goes.
    if (r != 0 && errno == ENOENT && plain) {
      std::string given = host;
      if (findOtherCase(given, &host) == DirectoryNames::Found::kEntry && host != given) {
        r = ::unlink(host.c_str());
      } else {
        errno = ENOENT;
      }
    }
    if (r != 0) return Status::fromErrno("remove " + path);
    noteRemoved(host);
    return Status::ok();
  }

  Status renameFile(const std::string& from, const std::string& to) override {
    std::string hostFrom = dosToHostSeparators(from);
    const bool plainFrom = isPlain(hostFrom);
    if (!plainFrom) hostFrom = resolveHostPath(from);
    const std::string hostTo = existingHostPath(to);
    int r = ::rename(hostFrom.c_str(), hostTo.c_str());
    if (r != 0 && errno == ENOENT && plainFrom) {
      std::string given = hostFrom;
      if (findOtherCase(given, &hostFrom) == DirectoryNames::Found::kEntry && hostFrom != given) {
        r = ::rename(hostFrom.c_str(), hostTo.c_str());
      } else {
        errno = ENOENT;
      }
    }
    if (r != 0) return Status::fromErrno("rename " + from + " to " + to);
    noteRemoved(hostFrom);
    noteAdded(hostTo);
    return Status::ok();
  }

  // The writing of every file is started first (sync_file_range, which neither waits nor
  // touches the disk's cache), so that the disk works on all of them, and the waits of
  // fdatasync are then made side by side; each wait is for that file's own data: a flush of
  // the whole file system (syncfs) would also wait for dirty data that is none of this
  // program's business. Every file is flushed even when another could not be. The steps
  // that write the files are shared out the same way, each followed at once by the start
  // of its file's writing, which on a disk's file system is where the blocks are found.
  Status syncFiles(const std::vector<File*>& files, const std::function<Status(size_t)>& writeFirst) override {
    std::vector<Status> results(files.size());
    std::vector<PosixFile*> host(files.size(), nullptr);
    auto write = [&](size_t i) {
      if (writeFirst) results[i] = writeFirst(i);
      host[i] = dynamic_cast<PosixFile*>(files[i]);
      if (results[i] && host[i]) (void)::sync_file_range(host[i]->fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    };
    if (writeFirst) {
      shareIfWorth(files.size(), write);
    } else {
      for (size_t i = 0; i < files.size(); ++i) write(i);
    }
    std::vector<size_t> waiting;
    for (size_t i = 0; i < files.size(); ++i) {
      if (!results[i]) continue;
      if (host[i]) {
        waiting.push_back(i);
      } else {
        results[i] = files[i]->sync();  // another Env's file, flushed here as it does it
      }
    }
    const bool waited = shareIfWorth(waiting.size(), [&](size_t k) {
      const size_t i = waiting[k];
      if (retryInterrupted([&] { return ::fdatasync(host[i]->fd_); }) != 0) {
        results[i] = Status::fromErrno("sync " + host[i]->path_);
      }
    });
    if (!waiting.empty()) flushesWait_.store(waited, std::memory_order_relaxed);
    for (const Status& st : results) {
      if (!st) return st;
    }
    return Status::ok();
  }

  // Behind the caller where the last batch of syncFiles found no disk to wait for (a tmpfs):
  // there the kernel's work of the writes and closes is work of the CPU that a thread takes
  // off the caller. Where the flushes wait for a disk, the disk is what the job and the
  // caller would share, and the caller's own creations of files waited behind the job's
  // flushes (the benchmark's logs of many boards took 10 to 15 % longer so), so the job
  // runs at once. Until a batch has told, at once.
  std::unique_ptr<JobBehind> runBehind(std::function<void()> job) override {
    if (!jobsRunBehind()) return Env::runBehind(std::move(job));
    return jobsBehind_.run(std::move(job));
  }
  bool jobsRunBehind() override { return !flushesWait_.load(std::memory_order_relaxed); }

  Status syncDirectoryOf(const std::string& path) override {
    const std::string plain = dosToHostSeparators(path);
    int fd;
    if (isPlain(plain)) {
      PlainPath p(plain);
      for (;;) {
        fd = openHost(listingKey(p.hostDir), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && p.lookAgain()) continue;
        if (fd >= 0) p.found();
        break;
      }
    } else {
      fd = openHost(splitHostPath(resolveMissingHostPath(path)).first, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) return Status::fromErrno("open directory of " + path);
    int r = retryInterrupted([&] { return ::fsync(fd); });
    Status st = (r == 0 || unsupported(errno)) ? Status::ok() : Status::fromErrno("sync directory of " + path);
    ::close(fd);
    return st;
  }

  bool fileExists(const std::string& path) override {
    struct stat st;
    std::string host = dosToHostSeparators(path);
    if (!isPlain(host)) return ::stat(resolveHostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // A plain name that is there as given is what the lookup would find; only one missing
    // so is looked for in another case. In a directory whose names are known, they tell.
    const bool known = directoryNames().known(hostPathParts(host).first);
    if (!known && ::stat(host.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    if (known) {
      bool exists = false;
      if (knownNameExists(host, &exists)) return exists;
    }
    std::string given = host;
    return findOtherCase(given, &host) == DirectoryNames::Found::kEntry && (known || host != given) &&
           ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool anyFileMatches(const std::string& pattern) override {
    size_t sep = lastPathSeparator(pattern);
    std::string dirPart = (sep == std::string::npos) ? std::string() : pattern.substr(0, sep + 1);
    std::string namePart = (sep == std::string::npos) ? pattern : pattern.substr(sep + 1);
    if (namePart.find_first_of("*?") == std::string::npos) return fileExists(pattern);
    std::string hostDir = dirPart.empty() ? "." : resolveHostPath(dirPart);
    DIR* d = ::opendir(hostDir.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (struct dirent* e = ::readdir(d)) {
      if (!wildcardMatch(namePart, e->d_name) &&
          !(hasHighBytes(e->d_name) && wildcardMatch(namePart, programNameForm(e->d_name, true)))) {
        continue;
      }
      struct stat st;
      std::string full = hostDir + "/" + e->d_name;
      if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found = true;
        break;
      }
    }
    ::closedir(d);
    return found;
  }

  Status createDirectory(const std::string& path) override {
    const std::string host = resolveHostPath(path);
    if (::mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) {
      return Status::fromErrno("mkdir " + path);
    }
    noteAdded(host);
    return Status::ok();
  }

  Status lockFile(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    const std::string host = resolveHostPath(path);
    int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Status::fromErrno("open " + path);
    noteAdded(host);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      Status st = Status::fromErrno("lock " + path);
      ::close(fd);
      return st;
    }
    *lock = std::make_unique<PosixFileLock>(fd, splitHostPath(host).first);
    return Status::ok();
  }

  int runCommand(const std::string& command) override {
    // The keys that interrupt or suspend the child must not end or stop kobs meanwhile:
    // kobs ignores them and the child gets their default actions.
    constexpr int kChildSignals[] = {SIGINT, SIGQUIT, SIGTSTP};
    struct sigaction ignore {}, saved[3];
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int k = 0; k < 3; ++k) ::sigaction(kChildSignals[k], &ignore, &saved[k]);
    pid_t pid = ::fork();
    if (pid == 0) {
      for (int sig : kChildSignals) ::signal(sig, SIG_DFL);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    bool waited = pid > 0;
    while (waited) {
      if (::waitpid(pid, &status, WUNTRACED) < 0) {
        if (errno != EINTR) waited = false;
        continue;
      }
      if (!WIFSTOPPED(status)) break;
      // The child was suspended (Ctrl-Z in an editor): kobs stops with it, so that the
      // shell gets its terminal back, and the child goes on when kobs is continued.
      ::kill(::getpid(), SIGSTOP);
      ::kill(pid, SIGCONT);
    }
    for (int k = 0; k < 3; ++k) ::sigaction(kChildSignals[k], &saved[k], nullptr);
    // The command (a shell, say) may have changed the directories this process holds locks in.
    if (pid > 0) directoryNames().readOwnedAgain();
    if (!waited) return -1;
    // A child ended by a signal answers as a shell does: 128 + the signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string hostPath(const std::string& path) override { return resolveHostPath(path); }

  LocalTime localTime() override {
    std::time_t now = std::time(nullptr);
    struct tm tm {};
    ::localtime_r(&now, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.weekday = tm.tm_wday;
    return t;
  }

  std::string environmentVariable(const std::string& name) override {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
  }

  std::string executablePath() override {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buf.data(), static_cast<size_t>(n));
  }

 private:
  // Runs job(i) for every i below n. The first job, made here, tells whether the rest are
  // worth sharing with the threads: where the file system has nothing to wait for and takes
  // bytes in with a copy into memory (a tmpfs), waking the threads would cost more than
  // they take off the caller, and the rest are made here too.
  // True when they were worth it.
  bool shareIfWorth(size_t n, const std::function<void(size_t)>& job) {
    if (n == 0) return false;
    const auto start = std::chrono::steady_clock::now();
    job(0);
    const bool worth = std::chrono::steady_clock::now() - start >= kWorthSharing;
    sideBySide_.run(n - 1, [&](size_t i) { job(i + 1); }, worth);
    return worth;
  }

  SideBySide sideBySide_;
  JobsBehind jobsBehind_;
  std::atomic<bool> flushesWait_{true};  // the last batch's flushes waited for a disk
};

}  // namespace

Env& Env::host() {
  static PosixEnv* env = new PosixEnv();  // never destroyed: used until the very end
  return *env;
}

}  // namespace kobs
