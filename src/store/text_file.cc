// The text file's append buffer. end_ always names where the next byte goes; held_ and then
// pending_ hold the bytes not yet written, which lie just before end_.
#include "store/text_file.h"

#include <algorithm>

#include "text/record_helpers.h"

namespace kobs {

namespace {

constexpr size_t kPendingLimit = size_t{256} << 10;
constexpr size_t kFirstBuffer = size_t{4} << 10;

}  // namespace

TextFile::~TextFile() { close(); }

Status TextFile::open(Env& env, const std::string& path, OpenMode mode) {
  close();
  std::unique_ptr<File> f;
  Status st = env.openFile(path, mode, &f);
  if (!st) return st;
  file_ = std::move(f);
  end_ = static_cast<int64_t>(seekAppend(*file_));
  return Status::ok();
}

Status TextFile::close() {
  if (!file_) return Status::ok();
  Status st = flush();
  file_.reset();
  end_ = 0;
  unsynced_ = false;
  return st;
}

Status TextFile::flush() {
  if (!file_ || (held_.empty() && pending_.empty())) return Status::ok();
  uint64_t at = static_cast<uint64_t>(end_) - bufferedBytes();
  Status st = held_.empty() ? file_->writeAt(at, pending_.data(), pending_.size())
                            : file_->writePiecesAt(at, {held_, pending_});
  if (!st) {
    // What was not written is not there, nor is a piece of it.
    (void)file_->truncate(at);
    end_ = static_cast<int64_t>(at);
    lastError_ = st;
  }
  held_.clear();
  pending_.clear();
  unsynced_ = true;
  return st;
}

void TextFile::discardPending() {
  end_ -= static_cast<int64_t>(bufferedBytes());
  held_.clear();
  pending_.clear();
}

Status TextFile::sync() {
  Status st = flush();
  if (!st || !file_ || !unsynced_) return st;
  st = file_->sync();
  if (st) unsynced_ = false;
  return st;
}

bool TextFile::append(std::string_view bytes) {
  if (!file_) return false;
  // Grown by doubling up to its full size (a small import, or a fuzz run, needs little of
  // it); the buffer, lent from board to board, grows once an import.
  if (pending_.size() + bytes.size() > pending_.capacity() && pending_.capacity() < kPendingLimit) {
    pending_.reserve(std::min(kPendingLimit, std::max({pending_.capacity() * 2, pending_.size() + bytes.size(), kFirstBuffer})));
  }
  pending_.append(bytes);
  end_ += static_cast<int64_t>(bytes.size());
  if (bufferedBytes() >= kPendingLimit) return flush().isOk();
  return true;
}

void TextFile::lendBuffer(std::string& spare) {
  if (!spare.empty()) return;
  held_.append(pending_);
  pending_.clear();
  pending_.swap(spare);
}

void TextFile::borrowBuffer(std::string& spare) {
  if (pending_.empty() && spare.empty() && spare.capacity() > pending_.capacity()) pending_.swap(spare);
}

bool TextFile::read(int64_t offset, int64_t size, std::string* out) {
  out->clear();
  if (!file_ || offset < 0 || size < 0) return false;
  if (!flush()) return false;
  int64_t n = std::min(size, std::max<int64_t>(0, end_ - offset));
  out->resize(static_cast<size_t>(n));
  size_t got = 0;
  if (n > 0 && !file_->readAt(static_cast<uint64_t>(offset), out->data(), out->size(), &got)) got = 0;
  out->resize(got);
  return got > 0 || size == 0;
}

}  // namespace kobs
