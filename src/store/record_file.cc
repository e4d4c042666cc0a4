// Buffered record I/O. Invariants: records below flushedCount_ are in the file, unless
// rewrites_ holds a newer form; records from flushedCount_ to count_ are in pending_
// (appended in order); the cache only holds records below flushedCount_ and is patched by
// every write that it covers.
#include "store/record_file.h"

#include <algorithm>
#include <cstring>

namespace kobs {

namespace {

constexpr size_t kPendingLimit = size_t{1} << 20;  // write-behind: 1 MiB
constexpr size_t kCacheBytes = size_t{64} << 10;   // one read block: 64 KiB
constexpr size_t kCacheBlocks = 16;                // blocks kept: 1 MiB a file
constexpr size_t kRewritesLimit = 4096;             // records rewritten in place

}  // namespace

RecordFile::~RecordFile() { close(); }

Status RecordFile::open(Env& env, const std::string& path, size_t length, OpenMode mode) {
  close();
  std::unique_ptr<File> f;
  Status st = env.openFile(path, mode, &f);
  if (!st) return st;
  file_ = std::move(f);
  length_ = length;
  reload();
  return Status::ok();
}

void RecordFile::reload() {
  pending_.clear();
  rewrites_.clear();
  cache_.clear();
  uint64_t bytes = 0;
  if (!file_ || !file_->size(&bytes) || length_ == 0) bytes = 0;
  uint64_t n = length_ ? bytes / length_ : 0;
  count_ = static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX));
  flushedCount_ = count_;
}

Status RecordFile::close() {
  if (!file_) return Status::ok();
  Status st = flush();
  file_.reset();
  pending_.clear();
  rewrites_.clear();
  unsynced_ = false;
  cache_.clear();
  count_ = flushedCount_ = 0;
  return st;
}

Status RecordFile::flush() {
  if (!file_ || (pending_.empty() && rewrites_.empty())) return Status::ok();
  Status st = flushFirst_ ? flushFirst_() : Status::ok();
  if (st) st = file_->writeAt(static_cast<uint64_t>(flushedCount_) * length_, pending_.data(), pending_.size());
  for (auto it = rewrites_.begin(); st && it != rewrites_.end(); ++it) {
    st = file_->writeAt(static_cast<uint64_t>(it->first) * length_, it->second.data(), length_);
  }
  unsynced_ = true;
  if (!st) {
    // The records that did not reach the file are lost: the file loses a record written in
    // part, and the count goes back to what it holds, so that nobody reads or sorts records
    // that are not there.
    (void)file_->truncate(static_cast<uint64_t>(flushedCount_) * length_);
    reload();
    lastError_ = st;
    return st;
  }
  flushedCount_ = count_;
  pending_.clear();
  rewrites_.clear();
  return Status::ok();
}

void RecordFile::discardPending() {
  if (!file_) return;
  pending_.clear();
  rewrites_.clear();
  count_ = flushedCount_;
  cache_.clear();
}

Status RecordFile::sync() {
  Status st = flush();
  if (!st || !unsynced_) return st;
  st = file_->sync();
  if (st) unsynced_ = false;
  return st;
}

RecordFile::Block* RecordFile::cachedBlock(int32_t k) {
  for (Block& b : cache_) {
    if (k >= b.first && k - b.first < static_cast<int64_t>(b.bytes.size() / length_)) return &b;
  }
  return nullptr;
}

size_t RecordFile::cachedBytes() const {
  size_t n = 0;
  for (const Block& b : cache_) n += b.bytes.capacity();
  return n;
}

bool RecordFile::fillCache(int32_t k) {
  size_t perBlock = std::max<size_t>(1, kCacheBytes / length_);
  int32_t first = static_cast<int32_t>((k / static_cast<int64_t>(perBlock)) * perBlock);
  int32_t n = static_cast<int32_t>(std::min<int64_t>(perBlock, flushedCount_ - first));
  // A block that ends short of a whole one (the file grew since) is read again whole.
  for (auto b = cache_.begin(); b != cache_.end(); ++b) {
    if (b->first == first) {
      cache_.erase(b);
      break;
    }
  }
  if (cache_.size() >= kCacheBlocks) {
    cache_.erase(std::min_element(cache_.begin(), cache_.end(), [](const Block& a, const Block& b) { return a.used < b.used; }));
  }
  Block block;
  block.first = first;
  block.bytes.resize(static_cast<size_t>(n) * length_);
  size_t got = 0;
  Status st = file_->readAt(static_cast<uint64_t>(first) * length_, block.bytes.data(), block.bytes.size(), &got);
  if (!st) lastError_ = st;
  // A short read keeps the whole records it brought.
  block.bytes.resize(st ? got / length_ * length_ : 0);
  if (block.bytes.empty()) return false;
  cache_.push_back(std::move(block));
  return k - first < static_cast<int64_t>(cache_.back().bytes.size() / length_);
}

bool RecordFile::view(int32_t k, std::string_view* out) {
  if (!file_ || k < 0 || k >= count_) return false;
  if (k >= flushedCount_) {
    *out = std::string_view(pending_).substr(static_cast<size_t>(k - flushedCount_) * length_, length_);
    return true;
  }
  if (auto it = rewrites_.find(k); it != rewrites_.end()) {
    *out = it->second;
    return true;
  }
  Block* b = cachedBlock(k);
  if (!b) {
    if (!fillCache(k)) return false;
    b = &cache_.back();
  }
  b->used = ++reads_;
  *out = std::string_view(b->bytes).substr(static_cast<size_t>(k - b->first) * length_, length_);
  return true;
}

bool RecordFile::read(int32_t k, std::string* out) {
  std::string_view record;
  if (!view(k, &record)) return false;
  out->assign(record.data(), record.size());
  return true;
}

bool RecordFile::readRange(int32_t first, int32_t n, std::string* out) {
  out->clear();
  if (!file_ || first < 0 || first > count_ || n < 0) return false;
  int32_t end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(first) + n, count_));
  int32_t fromFile = std::max(first, std::min(end, flushedCount_)) - first;
  out->resize(static_cast<size_t>(end - first) * length_);
  if (fromFile > 0) {
    size_t want = static_cast<size_t>(fromFile) * length_;
    size_t done = 0;
    while (done < want) {
      size_t got = 0;
      Status st = file_->readAt(static_cast<uint64_t>(first) * length_ + done, out->data() + done, want - done, &got);
      if (!st || got == 0) {
        out->clear();
        return false;
      }
      done += got;
    }
  }
  if (end > flushedCount_) {
    int32_t from = std::max(first, flushedCount_);
    std::memcpy(out->data() + static_cast<size_t>(from - first) * length_,
                pending_.data() + static_cast<size_t>(from - flushedCount_) * length_,
                static_cast<size_t>(end - from) * length_);
  }
  // Records rewritten in place and not yet flushed read as they are now.
  for (auto it = rewrites_.lower_bound(first); it != rewrites_.end() && it->first < end; ++it) {
    out->replace(static_cast<size_t>(it->first - first) * length_, length_, it->second);
  }
  return true;
}

bool RecordFile::write(int32_t k, std::string_view record) {
  if (!file_ || k < 0 || k > count_ || record.size() != length_) return false;
  if (k >= flushedCount_) {
    size_t at = static_cast<size_t>(k - flushedCount_) * length_;
    if (k == count_) {
      if (count_ == INT32_MAX) return false;
      pending_.append(record);
      ++count_;
      if (pending_.size() >= kPendingLimit) return flush().isOk();
    } else {
      std::memcpy(pending_.data() + at, record.data(), length_);  // a record of the same length
    }
    return true;
  }
  // Waits for the next flush, behind what it must follow.
  rewrites_[k].assign(record);
  if (Block* b = cachedBlock(k)) std::memcpy(b->bytes.data() + static_cast<size_t>(k - b->first) * length_, record.data(), length_);
  if (rewrites_.size() >= kRewritesLimit) return flush().isOk();
  return true;
}

}  // namespace kobs
