// A File held in memory, which also records the positions of its writes, for tests of code
// that works on an open File (record helpers, record types) without touching the disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"

namespace kobs::testing {

class MemoryFile final : public File {
 public:
  explicit MemoryFile(std::string contents = "") : data_(std::move(contents)) {}

  const std::string& contents() const { return data_; }
  // Offsets of every write so far, in order.
  const std::vector<uint64_t>& writes() const { return writes_; }
  void clearWrites() { writes_.clear(); }

  Status readAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = offset >= data_.size() ? 0 : std::min<size_t>(n, data_.size() - offset);
    if (*got > 0) std::memcpy(buf, data_.data() + offset, *got);
    return Status::ok();
  }
  Status writeAt(uint64_t offset, const void* buf, size_t n) override {
    writes_.push_back(offset);
    if (data_.size() < offset + n) data_.resize(offset + n, '\0');
    std::memcpy(data_.data() + offset, buf, n);
    return Status::ok();
  }
  Status size(uint64_t* bytes) override {
    *bytes = data_.size();
    return Status::ok();
  }
  Status truncate(uint64_t bytes) override {
    data_.resize(bytes, '\0');
    return Status::ok();
  }
  Status sync() override { return Status::ok(); }

 private:
  std::string data_;
  std::vector<uint64_t> writes_;
};

}  // namespace kobs::testing
