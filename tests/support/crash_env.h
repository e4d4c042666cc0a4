// An Env for crash and I/O-error sweeps: it counts the operations of a scenario that change
// the disk (creations, writes, truncations, flushes, renames, removals) and "crashes" after
// the N-th: every later change fails and does nothing, so the disk stays as a kill at that
// moment would leave it. With power loss, the files written since their last flush also go
// back to what they held then (a file never flushed is left empty), as after a power cut
// (directory entries are taken to survive). Apart from a crash it can fail the N-th read,
// write or flush with a chosen errno, once or from then on (a full disk). Flushes are
// counted and modelled but not made, so that a sweep of many runs costs no waits for the
// disk; an Env without a crash set is a fast Env for the undisturbed runs of a sweep.
//
// A sweep runs a scenario once to count its operations, then once per N against a fresh
// copy of the same store, re-runs the command undisturbed, and compares.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/env.h"
#include "support/pass_through_env.h"

namespace kobs::testing {

enum class IoKind { kRead, kWrite, kSync };

class CrashEnv final : public PassThroughEnv {
 public:
  CrashEnv() = default;

  // Changes made so far.
  long changes() const;
  // After n more changes the disk is frozen; negative: never.
  void crashAfter(long n, bool powerLoss = false);
  bool crashed() const;
  // The n-th operation of the kind from now (1 the next) fails with `code`; with `sticky`
  // every later one too. Creations and truncations count as writes.
  void failAt(IoKind kind, long n, int code, bool sticky = false);
  long count(IoKind kind) const;

  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status removeFile(const std::string& path) override;
  Status renameFile(const std::string& from, const std::string& to) override;
  using Env::syncFiles;
  Status syncFiles(const std::vector<File*>& files, const std::function<Status(size_t)>& writeFirst) override {
    return Env::syncFiles(files, writeFirst);
  }
  Status syncDirectoryOf(const std::string& path) override;

  // Used by the files this Env opens. Each answers whether the operation may go ahead.
  Status change(const std::string& what);
  Status io(IoKind kind, const std::string& what);
  // Before the first change of a file since its last flush: what survives a power loss.
  void keepDurable(const std::string& path);
  void flushed(const std::string& path);

 private:
  struct Durable {
    bool existed = false;
    std::string contents;
  };
  struct Fault {
    long at = -1;  // counted down; 0 fires
    int code = 0;
    bool sticky = false;
    bool fired = false;
    long seen = 0;
  };
  Status changeLocked(const std::string& what);
  void loseUnflushed();

  mutable std::recursive_mutex mutex_;
  long changes_ = 0;
  long crashAt_ = -1;  // changes_ at which the disk freezes
  bool powerLoss_ = false;
  bool crashed_ = false;
  Fault faults_[3];
  std::map<std::string, Durable> durable_;  // files changed since their last flush
};

}  // namespace kobs::testing
