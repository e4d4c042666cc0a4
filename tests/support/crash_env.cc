// The crash-test Env. The host does every operation that is let through; the files it opens
// are wrapped so that their writes, truncations, flushes and reads are counted first.
#include "support/crash_env.h"

#include <cerrno>

namespace kobs::testing {

namespace {

// The Env is held by a bare pointer and must outlive its files. Each operation asks it first and
// reaches the wrapped file only when the answer is ok.
class CrashFile final : public PassThroughFile {
 public:
  CrashFile(CrashEnv* env, std::unique_ptr<File> base, std::string path)
      : PassThroughFile(std::move(base)), env_(env), path_(std::move(path)) {}

  Status readAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    // A read is counted for fault injection but is no change, so files can still be read after the
    // crash.
    if (Status st = env_->io(IoKind::kRead, "read " + path_); !st) return st;
    return inner().readAt(offset, buf, n, got);
  }
  Status writeAt(uint64_t offset, const void* buf, size_t n) override {
    if (Status st = before("write " + path_); !st) return st;
    return inner().writeAt(offset, buf, n);
  }
  Status truncate(uint64_t bytes) override {
    if (Status st = before("truncate " + path_); !st) return st;
    return inner().truncate(bytes);
  }
  Status sync() override {
    // The injected fault comes first: a flush that fails this way is not counted as a change, and
    // the file's snapshot stays, so a power loss still takes its writes back.
    if (Status st = env_->io(IoKind::kSync, "sync " + path_); !st) return st;
    if (Status st = env_->change("sync " + path_); !st) return st;
    // Recorded, not made: what a flush keeps is the model's business (keepDurable), and a
    // sweep of many runs need not wait for the disk each time.
    env_->flushed(path_);
    return Status::ok();
  }

 private:
  // The snapshot must be taken before the bytes change, and before change(), which may itself
  // crash and roll files back from the snapshots. A write refused by an injected fault gets as far
  // as neither.
  Status before(const std::string& what) {
    if (Status st = env_->io(IoKind::kWrite, what); !st) return st;
    env_->keepDurable(path_);
    return env_->change(what);
  }

  CrashEnv* env_;
  std::string path_;
};

// An open in a mode not listed here goes straight to the host, neither counted nor stopped by a
// crash.
bool mayChange(OpenMode mode) {
  return mode == OpenMode::kReadWriteCreate || mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateMissing ||
         mode == OpenMode::kCreateNew || mode == OpenMode::kCreateNewMissing;
}

}  // namespace

long CrashEnv::changes() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return changes_;
}

void CrashEnv::crashAfter(long n, bool powerLoss) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The count is relative to the changes already made: after 40 changes, n = 3 sets 43, so changes
  // 41 to 43 go through and the 44th fails.
  crashAt_ = n < 0 ? -1 : changes_ + n;
  powerLoss_ = powerLoss;
  // With n = 0 the disk freezes at once, without waiting for another change to be tried. A
  // negative n gives -1, which changes_ never equals.
  if (crashAt_ == changes_) {
    crashed_ = true;
    if (powerLoss_) loseUnflushed();
  }
}

bool CrashEnv::crashed() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return crashed_;
}

void CrashEnv::failAt(IoKind kind, long n, int code, bool sticky) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Replaces an earlier fault of this kind and restarts its count at 0, so count() also counts
  // from here.
  faults_[static_cast<int>(kind)] = Fault{n, code, sticky, false, 0};
}

long CrashEnv::count(IoKind kind) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return faults_[static_cast<int>(kind)].seen;
}

Status CrashEnv::io(IoKind kind, const std::string& what) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Fault& f = faults_[static_cast<int>(kind)];
  ++f.seen;
  // With at = 3 only the third operation fails; with sticky the third and all later ones do. An n
  // of 0 or less never fires.
  if (f.at > 0 && (f.seen == f.at || (f.sticky && f.seen > f.at))) {
    f.fired = true;
    return Status::error(f.code, what + ": injected fault");
  }
  return Status::ok();
}

Status CrashEnv::change(const std::string& what) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return changeLocked(what);
}

Status CrashEnv::changeLocked(const std::string& what) {
  if (crashed_) return Status::error(EIO, what + ": crashed");
  // The change that meets the crash is still counted, later ones are not: with crashAt_ = 2 the
  // third change raises the count to 3, fails, and the count stays there.
  ++changes_;
  if (crashAt_ >= 0 && changes_ > crashAt_) {
    crashed_ = true;
    if (powerLoss_) loseUnflushed();
    return Status::error(EIO, what + ": crashed");
  }
  return Status::ok();
}

void CrashEnv::keepDurable(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The first snapshot since the last flush stands. Taking another at a later write would record
  // unflushed bytes as durable.
  if (crashed_ || durable_.count(path)) return;
  Durable d;
  // Read through base(), so that taking the snapshot does not count as a read or meet an injected
  // fault.
  d.existed = base().fileExists(path);
  if (d.existed) (void)readWholeFile(base(), path, &d.contents);
  durable_[path] = std::move(d);
}

void CrashEnv::flushed(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Without a snapshot, the file's present contents are what a power loss keeps; the next write
  // takes a new one.
  durable_.erase(path);
}

// What the disk holds after the power comes back: each file changed since its last flush
// as it was then; one created since is there, empty.
void CrashEnv::loseUnflushed() {
  // Written through base(), because this Env already refuses changes. A file that no longer exists
  // is skipped, not created again.
  for (auto& [path, d] : durable_) {
    if (base().fileExists(path)) (void)writeWholeFile(base(), path, d.existed ? d.contents : std::string());
  }
  durable_.clear();
}

Status CrashEnv::openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  if (mayChange(mode)) {
    // Opening an existing file with kReadWriteCreate alters nothing on the disk, so it is not
    // counted, though it is still refused after a crash.
    const bool creates = !base().fileExists(path) || mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateMissing;
    if (creates) {
      if (Status st = io(IoKind::kWrite, "open " + path); !st) return st;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (creates) {
      // Taken before the host truncates the file, so a power loss brings the old contents back.
      // This locks mutex_ a second time, which is why the mutex is recursive.
      keepDurable(path);
      if (Status st = changeLocked("open " + path); !st) return st;
    } else if (crashed_) {
      return Status::error(EIO, "open " + path + ": crashed");
    }
  }
  std::unique_ptr<File> opened;
  Status st = base().openFile(path, mode, &opened);
  if (!st) return st;
  *file = std::make_unique<CrashFile>(this, std::move(opened), path);
  return st;
}

Status CrashEnv::removeFile(const std::string& path) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (Status st = changeLocked("remove " + path); !st) return st;
    // A removal survives the power loss, so the old contents must not be kept for a later file of
    // the same name.
    durable_.erase(path);
  }
  return base().removeFile(path);
}

Status CrashEnv::renameFile(const std::string& from, const std::string& to) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (Status st = changeLocked("rename " + from); !st) return st;
  Status st = base().renameFile(from, to);
  if (st) {
    auto it = durable_.find(from);
    // The snapshot follows the file to its new name, and that of the replaced file is dropped. A
    // file renamed without a flush thus loses its new bytes under the new name too, while a
    // flushed one keeps them.
    durable_.erase(to);
    if (it != durable_.end()) {
      durable_[to] = std::move(it->second);
      durable_.erase(it);
    }
  }
  return st;
}

Status CrashEnv::syncDirectoryOf(const std::string& path) {
  if (Status st = io(IoKind::kSync, "sync directory of " + path); !st) return st;
  // Counted as a change of its own, so a sweep can also stop between a rename and the flush of its
  // directory.
  if (Status st = change("sync directory of " + path); !st) return st;
  return Status::ok();  // recorded, not made, as a file's flush
}

}  // namespace kobs::testing
