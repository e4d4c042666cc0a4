// Test Envs and Files that hand every operation to another one (the host, by default), so
// that a test double overrides only the operations it changes: a fixed clock, a counted
// read, a failing rename.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"

namespace kobs::testing {

class PassThroughEnv : public Env {
 public:
  explicit PassThroughEnv(Env& base = Env::host()) : base_(base) {}

  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return base_.openFile(path, mode, file);
  }
  Status removeFile(const std::string& path) override { return base_.removeFile(path); }
  Status renameFile(const std::string& from, const std::string& to) override { return base_.renameFile(from, to); }
  Status syncDirectoryOf(const std::string& path) override { return base_.syncDirectoryOf(path); }
  bool fileExists(const std::string& path) override { return base_.fileExists(path); }
  bool anyFileMatches(const std::string& pattern) override { return base_.anyFileMatches(pattern); }
  Status createDirectory(const std::string& path) override { return base_.createDirectory(path); }
  Status lockFile(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    return base_.lockFile(path, lock);
  }
  int runCommand(const std::string& command) override { return base_.runCommand(command); }
  std::string hostPath(const std::string& path) override { return base_.hostPath(path); }
  LocalTime localTime() override { return base_.localTime(); }
  std::string environmentVariable(const std::string& name) override { return base_.environmentVariable(name); }
  std::string executablePath() override { return base_.executablePath(); }

 protected:
  Env& base() { return base_; }

 private:
  Env& base_;
};

// A File that hands its reads, writes and flushes to the file it wraps. Operations with a
// default of their own (writing pieces, copying) keep that default, so they come back
// through the wrapper's readAt and writeAt and whatever a test double does there.
class PassThroughFile : public File {
 public:
  explicit PassThroughFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  Status readAt(uint64_t offset, void* buf, size_t n, size_t* got) override { return inner_->readAt(offset, buf, n, got); }
  Status writeAt(uint64_t offset, const void* buf, size_t n) override { return inner_->writeAt(offset, buf, n); }
  Status size(uint64_t* bytes) override { return inner_->size(bytes); }
  Status truncate(uint64_t bytes) override { return inner_->truncate(bytes); }
  Status sync() override { return inner_->sync(); }

 protected:
  File& inner() { return *inner_; }

 private:
  std::unique_ptr<File> inner_;
};

}  // namespace kobs::testing
