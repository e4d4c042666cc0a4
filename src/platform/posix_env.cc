// The Env of the real host: POSIX files and processes, with DOS path mapping and
// case-insensitive lookup of existing path components.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <ctime>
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

// The directory and the name of a host path.
std::pair<std::string, std::string> splitHostPath(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return {".", host};
  return {slash == 0 ? "/" : host.substr(0, slash), host.substr(slash + 1)};
}

void noteAdded(const std::string& host) {
  auto [dir, name] = splitHostPath(host);
  directoryNames().added(dir, name);
}
void noteRemoved(const std::string& host) {
  auto [dir, name] = splitHostPath(host);
  directoryNames().removed(dir, name);
}

// Finds the entry of `dir` that is the DOS name `name` (Shift-JIS, ASCII case ignored),
// whatever form the host holds it in. Returns false when there is none.
bool findEntry(const std::string& dir, const std::string& name, std::string* found) {
  // The directory named as splitHostPath names it, so that changes find its kept names.
  std::string key = dir.empty() ? "." : dir;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return directoryNames().find(key, dosNameKey(name), found);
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

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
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
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::fromErrno("stat " + path_);
    *bytes = static_cast<uint64_t>(st.st_size);
    return Status::ok();
  }

  Status truncate(uint64_t bytes) override {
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

class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

 private:
  int fd_;
};

class PosixEnv final : public Env {
 public:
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
    std::string host;
    int fd = -1;
    if (!missing && !(flags & O_EXCL)) {
      // A file that is there under the name as given is what the lookup would find: it is
      // opened at once, without the look at the name first (the store opens its board
      // files at every change of board). Anything else goes the way of the lookup.
      host = dosToHostSeparators(path);
      if (!host.empty() && !hasHighBytes(host)) {
        do {
          fd = ::open(host.c_str(), flags & ~O_CREAT);
        } while (fd < 0 && errno == EINTR);
      }
    }
    if (fd < 0) {
      host = missing ? resolveMissingHostPath(path) : resolveHostPath(path);
      do {
        fd = ::open(host.c_str(), flags, (flags & O_EXCL) ? 0600 : 0666);
      } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) return Status::fromErrno("open " + path);
    if (flags & O_CREAT) noteAdded(host);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status::error(EISDIR, "open " + path + ": is a directory");
    }
    *file = std::make_unique<PosixFile>(fd, path);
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
    const std::string host = resolveHostPath(path);
    if (::unlink(host.c_str()) != 0) return Status::fromErrno("remove " + path);
    noteRemoved(host);
    return Status::ok();
  }

  Status renameFile(const std::string& from, const std::string& to) override {
    const std::string hostFrom = resolveHostPath(from), hostTo = resolveHostPath(to);
    if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) return Status::fromErrno("rename " + from + " to " + to);
    noteRemoved(hostFrom);
    noteAdded(hostTo);
    return Status::ok();
  }

  // The writing of every file is started first (sync_file_range, which neither waits nor
  // touches the disk's cache), so that the disk works on all of them while fdatasync waits
  // for each in turn, and each wait is for that file's own data: a flush of the whole file
  // system (syncfs) would also wait for dirty data that is none of this program's business.
  Status syncFiles(const std::vector<File*>& files) override {
    for (File* f : files) {
      if (auto* p = dynamic_cast<PosixFile*>(f)) (void)::sync_file_range(p->fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (File* f : files) {
      if (Status st = f->sync(); !st) return st;
    }
    return Status::ok();
  }

  Status syncDirectoryOf(const std::string& path) override {
    std::string host = resolveMissingHostPath(path);
    size_t slash = host.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
    int fd;
    do {
      fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::fromErrno("open directory of " + path);
    int r = retryInterrupted([&] { return ::fsync(fd); });
    Status st = (r == 0 || unsupported(errno)) ? Status::ok() : Status::fromErrno("sync directory of " + path);
    ::close(fd);
    return st;
  }

  bool fileExists(const std::string& path) override {
    struct stat st;
    // A plain name that is there as given is what the lookup would find; one that is not
    // there and has no other case either is missing without a second look.
    const std::string plain = dosToHostSeparators(path);
    const bool direct = !plain.empty() && !hasHighBytes(plain);
    if (direct && ::stat(plain.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    const std::string host = resolveHostPath(path);
    if (direct && host == plain) return false;
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    *lock = std::make_unique<PosixFileLock>(fd);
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
};

}  // namespace

Env& Env::host() {
  static PosixEnv* env = new PosixEnv();  // never destroyed: used until the very end
  return *env;
}

}  // namespace kobs
