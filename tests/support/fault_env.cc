// Fault injection over the host Env.
#include "support/fault_env.h"

#include <cerrno>
#include <thread>

namespace kobs::testing {

namespace {

// Asks the Env for its faults at each call, not once at open, and so needs the Env to outlive the
// file.
class FaultFile final : public PassThroughFile {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> base, std::string path)
      : PassThroughFile(std::move(base)), env_(env), path_(std::move(path)) {}

  Status readAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    size_t limit = env_->shortReads();
    // A limit of 0 means none. Otherwise the read succeeds with fewer bytes than asked for, and
    // the caller has to go on from *got.
    if (limit > 0 && n > limit) n = limit;
    uint64_t failFrom = env_->readFailsFrom(path_);
    // Tested first so that the unsigned subtraction below cannot wrap. With a fault from 100, a
    // read of 20 bytes at 90 is cut to 10, and the next one, at 100, fails.
    if (offset >= failFrom) {
      *got = 0;
      return Status::error(EIO, "read " + path_ + ": injected fault");
    }
    // The bytes before the fault are read; the next read meets it.
    if (failFrom - offset < n) n = static_cast<size_t>(failFrom - offset);
    return inner().readAt(offset, buf, n, got);
  }
  Status writeAt(uint64_t offset, const void* buf, size_t n) override {
    // Comes before the budget, so a write refused for its path uses up no space.
    if (env_->writeFails(path_)) return Status::error(EIO, "write " + path_ + ": injected fault");
    Status st = env_->chargeWrite(n);
    if (!st) return Status::error(st.code(), "write " + path_ + ": injected full disk");
    return inner().writeAt(offset, buf, n);
  }
  Status sync() override {
    if (env_->syncFails(path_)) return Status::error(EIO, "sync " + path_ + ": injected fault");
    return inner().sync();
  }

 private:
  FaultEnv* env_;
  std::string path_;
};

}  // namespace

Status FaultEnv::syncFiles(const std::vector<File*>& files, const std::function<Status(size_t)>& writeFirst) {
  // The qualified call runs the Env class's own version on this object; an unqualified one would
  // call this override again.
  return hostBatches_ ? base().syncFiles(files, writeFirst) : Env::syncFiles(files, writeFirst);
}

Status FaultEnv::chargeWrite(size_t n) {
  std::lock_guard<std::mutex> hold(budgetMutex_);
  // A negative budget means no limit.
  if (writeBudget_ < 0) return Status::ok();
  if (static_cast<long long>(n) > writeBudget_) {
    // A write that does not fit is refused whole and empties the budget. From 100, a write of 60
    // leaves 40, one of 50 fails, and then even one of 10 fails.
    writeBudget_ = 0;
    return Status::error(ENOSPC, "write: injected full disk");
  }
  writeBudget_ -= static_cast<long long>(n);
  return Status::ok();
}

Status FaultEnv::openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  std::unique_lock<std::mutex> hold(openMutex_);
  for (OpenFault& f : openFaults_) {
    bool creates = mode == OpenMode::kReadWriteCreate || mode == OpenMode::kCreateTruncate ||
                   mode == OpenMode::kCreateMissing || mode == OpenMode::kCreateNew ||
                   mode == OpenMode::kCreateNewMissing;
    // A remaining count of 2 fails the next two matching opens and then stays at 0, spent; a
    // negative count is never used up. The path matches on any part of it.
    if (f.remaining != 0 && path.find(f.pathPart) != std::string::npos && (!f.onlyCreate || creates)) {
      if (f.remaining > 0) --f.remaining;
      return Status::error(f.code, "open " + path + ": injected fault");
    }
  }
  // The lock guards only the fault counts and is released before the real open.
  hold.unlock();
  std::unique_ptr<File> opened;
  Status st = base().openFile(path, mode, &opened);
  if (!st) return st;
  *file = std::make_unique<FaultFile>(this, std::move(opened), path);
  return st;
}

namespace {

// A job that runs when it is first waited for (FaultEnv::holdJobs).
class HeldJob final : public JobBehind {
 public:
  HeldJob(std::function<void()> job, int* held) : job_(std::move(job)), held_(held) { ++*held_; }
  // A job that was never waited for still runs here, at the latest.
  ~HeldJob() override { HeldJob::wait(); }
  void wait() override {
    if (!job_) return;
    std::function<void()> job = std::move(job_);
    // Cleared before the job runs, so a second wait(), even from within the job, returns at once
    // and the job runs only once.
    job_ = nullptr;
    job();
    --*held_;
  }

 private:
  std::function<void()> job_;
  int* held_;
};

// A job on a thread of its own (FaultEnv::runJobsOnThreads).
class ThreadJob final : public JobBehind {
 public:
  explicit ThreadJob(std::function<void()> job) : thread_(std::move(job)) {}
  // Destroying a std::thread that is still joinable ends the program, so the destructor joins it.
  ~ThreadJob() override { ThreadJob::wait(); }
  void wait() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

std::unique_ptr<JobBehind> FaultEnv::runBehind(std::function<void()> job) {
  // Holding takes precedence when both settings are on; with neither, the Env class's own way of
  // running jobs applies.
  if (holdJobs_) return std::make_unique<HeldJob>(std::move(job), &jobsHeld_);
  if (jobThreads_) return std::make_unique<ThreadJob>(std::move(job));
  return Env::runBehind(std::move(job));
}

Status FaultEnv::removeFile(const std::string& path) {
  if (failRemove_) return Status::error(EACCES, "remove " + path + ": injected fault");
  return base().removeFile(path);
}

Status FaultEnv::renameFile(const std::string& from, const std::string& to) {
  // Counted before the fault is tested, so refused renames are included.
  ++renames_;
  if (failRename_) return Status::error(EIO, "rename " + from + ": injected fault");
  return base().renameFile(from, to);
}

}  // namespace kobs::testing
