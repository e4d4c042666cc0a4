// An Env that passes through to the host but can be told to fail: opening or creating
// files whose path contains a text, renaming, writing (to some files, or past a byte
// budget: a full disk), reading short, flushing. For tests of failure paths.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"
#include "support/pass_through_env.h"

namespace kobs::testing {

class FaultEnv final : public PassThroughEnv {
 public:
  FaultEnv() = default;

  // Opening any path that contains this text fails with EACCES (reads too, unless
  // onlyCreate is set, when only modes that may create fail).
  void failOpen(const std::string& pathPart, bool onlyCreate = false) { openFaults_.push_back({pathPart, onlyCreate}); }
  // The next `times` opens of paths that contain this text fail with `code` (EMFILE: out
  // of file handles, say); later ones succeed.
  void failOpens(const std::string& pathPart, int code, int times) {
    openFaults_.push_back({pathPart, false, code, times});
  }
  void failRename(bool fail = true) { failRename_ = fail; }
  void failRemove(bool fail = true) { failRemove_ = fail; }
  // After this many more bytes have been written through files of this Env, writes fail
  // with ENOSPC. Negative: no limit.
  void setWriteBudget(long long bytes) { writeBudget_ = bytes; }
  // Reads return at most this many bytes per call. 0: no limit.
  void setShortReads(size_t bytes) { shortReads_ = bytes; }
  // Reads of files whose path contains this text fail with EIO from this offset on (the
  // bytes before it are read).
  void failReadsFrom(const std::string& pathPart, uint64_t offset) { readFaults_.push_back({pathPart, offset}); }
  // Flushing files whose path contains this text fails with EIO (every file: the empty text).
  void failSync(const std::string& pathPart = "") { syncFaults_.push_back(pathPart); }
  // Writes to files whose path contains this text fail with EIO, writing nothing.
  void failWrites(const std::string& pathPart) { writeFaults_.push_back(pathPart); }
  // Batches of syncFiles go to the host's batch, which writes and flushes the files side by
  // side on its threads where that is worth it (else as it would itself, every step made
  // even after one failed), instead of the one-by-one default. The faults above are then
  // met there; set them up before, they are not changed while a batch runs.
  void useHostBatches() { hostBatches_ = true; }
  // Jobs given to runBehind run on a thread of their own behind the caller, instead of at
  // once in it (the default), whatever the host would do. The faults above are then met
  // there too.
  void runJobsOnThreads() { jobThreads_ = true; }
  // Jobs given to runBehind are held: each runs only when it is waited for, in the thread
  // that waits, so that a test decides what the caller does while a job is behind, without
  // a thread.
  void holdJobs() { holdJobs_ = true; }
  // Jobs held and not run yet.
  int jobsHeld() const { return jobsHeld_; }

  int renames() const { return renames_; }

  using Env::syncFiles;
  Status syncFiles(const std::vector<File*>& files, const std::function<Status(size_t)>& writeFirst) override;
  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status removeFile(const std::string& path) override;
  Status renameFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<JobBehind> runBehind(std::function<void()> job) override;
  bool jobsRunBehind() override { return holdJobs_ || jobThreads_; }

  // Used by the files this Env opens.
  Status chargeWrite(size_t n);
  size_t shortReads() const { return shortReads_; }
  // Where reads of the file at path begin to fail; UINT64_MAX when they do not.
  uint64_t readFailsFrom(const std::string& path) const {
    uint64_t from = UINT64_MAX;
    for (const ReadFault& f : readFaults_) {
      if (path.find(f.pathPart) != std::string::npos && f.offset < from) from = f.offset;
    }
    return from;
  }
  bool syncFails(const std::string& path) const { return anyPartOf(syncFaults_, path); }
  bool writeFails(const std::string& path) const { return anyPartOf(writeFaults_, path); }

 private:
  struct OpenFault {
    std::string pathPart;
    bool onlyCreate;
    int code = EACCES;
    int remaining = -1;  // failures left; negative: every one
  };
  struct ReadFault {
    std::string pathPart;
    uint64_t offset;
  };
  std::mutex openMutex_;  // opens may be made on the host's threads
  std::vector<OpenFault> openFaults_;
  std::vector<ReadFault> readFaults_;
  bool failRename_ = false;
  bool failRemove_ = false;
  static bool anyPartOf(const std::vector<std::string>& parts, const std::string& path) {
    for (const std::string& part : parts) {
      if (path.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> syncFaults_;
  std::vector<std::string> writeFaults_;
  bool hostBatches_ = false;
  bool jobThreads_ = false;
  bool holdJobs_ = false;
  int jobsHeld_ = 0;
  std::mutex budgetMutex_;  // writes may be made on the host's threads
  long long writeBudget_ = -1;
  size_t shortReads_ = 0;
  int renames_ = 0;
};

}  // namespace kobs::testing
