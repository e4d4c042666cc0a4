// An Env that passes through to the host but can be told to fail: opening or creating
// files whose path contains a text, renaming, writing past a byte budget (a full disk),
// reading short. For tests of failure paths.
#pragma once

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
  void failRename(bool fail = true) { failRename_ = fail; }
  void failRemove(bool fail = true) { failRemove_ = fail; }
  // After this many more bytes have been written through files of this Env, writes fail
  // with ENOSPC. Negative: no limit.
  void setWriteBudget(long long bytes) { writeBudget_ = bytes; }
  // Reads return at most this many bytes per call. 0: no limit.
  void setShortReads(size_t bytes) { shortReads_ = bytes; }
  // Flushing files whose path contains this text fails with EIO (every file: the empty text).
  void failSync(const std::string& pathPart = "") { syncFaults_.push_back(pathPart); }

  int renames() const { return renames_; }

  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status removeFile(const std::string& path) override;
  Status renameFile(const std::string& from, const std::string& to) override;

  // Used by the files this Env opens.
  Status chargeWrite(size_t n);
  size_t shortReads() const { return shortReads_; }
  bool syncFails(const std::string& path) const {
    for (const std::string& part : syncFaults_) {
      if (path.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  struct OpenFault {
    std::string pathPart;
    bool onlyCreate;
  };
  std::vector<OpenFault> openFaults_;
  bool failRename_ = false;
  bool failRemove_ = false;
  std::vector<std::string> syncFaults_;
  long long writeBudget_ = -1;
  size_t shortReads_ = 0;
  int renames_ = 0;
};

}  // namespace kobs::testing
