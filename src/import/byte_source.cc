// Pieces of files and streams.
#include "import/byte_source.h"

#include <algorithm>

namespace kobs {

namespace {

// The least buffer FileBytes makes: a file that grows behind the end it was sized for is
// not read a few bytes at a time.
constexpr size_t kSmallestFileBuffer = 256;

}  // namespace

FileBytes::FileBytes(File* file, uint64_t start, size_t bufferSize)
    : file_(file), bufferSize_(std::max<size_t>(bufferSize, 16)), pieceStart_(start), nextRead_(start) {}

size_t FileBytes::bufferNeeded(size_t want) {
  // Without an end set, what is left of the file is what a read will get (at least a
  // byte's room: the file may have grown since).
  uint64_t size = 0;
  if (end_ != UINT64_MAX || !file_->size(&size).isOk()) return want;
  return static_cast<size_t>(std::min<uint64_t>(want, size > nextRead_ ? size - nextRead_ : 1));
}

bool FileBytes::next(std::string_view* piece) {
  if (!status_.isOk()) return false;
  const size_t want = nextRead_ < end_ ? static_cast<size_t>(std::min<uint64_t>(bufferSize_, end_ - nextRead_)) : 0;
  pieceStart_ = nextRead_;
  if (want == 0) return false;
  const size_t need = bufferNeeded(want);
  if (need > capacity_) {
    capacity_ = std::min(bufferSize_, std::max({need, 2 * capacity_, kSmallestFileBuffer}));
    buffer_.reset(new char[capacity_]);
  }
  size_t got = 0;
  status_ = file_->readAt(nextRead_, buffer_.get(), std::min(want, capacity_), &got);
  if (!status_.isOk() || got == 0) return false;
  nextRead_ += got;
  *piece = std::string_view(buffer_.get(), got);
  return true;
}

bool FileBytes::rewind() {
  pieceStart_ = nextRead_ = 0;
  status_ = Status::ok();
  return true;
}

StreamBytes::StreamBytes(std::unique_ptr<InputStream> in, size_t bufferSize)
    : in_(std::move(in)), buffer_(new char[std::max<size_t>(bufferSize, 16)]), bufferSize_(std::max<size_t>(bufferSize, 16)) {}

bool StreamBytes::fill(size_t upTo) {
  while (held_ < upTo && !ended_) {
    size_t got = 0;
    Status st = in_->read(buffer_.get() + held_, upTo - held_, &got);
    if (!st) {
      status_ = st;
      ended_ = true;
    } else if (got == 0) {
      ended_ = true;
    }
    held_ += got;
    taken_ += got;
  }
  return held_ > 0;
}

std::string_view StreamBytes::peek(size_t n) {
  fill(std::min(n, bufferSize_));
  return std::string_view(buffer_.get(), held_);
}

bool StreamBytes::next(std::string_view* piece) {
  if (held_ == 0) {
    // One read: a pipe hands out what its writer has written so far.
    if (ended_) {
      pieceStart_ = taken_;
      return false;
    }
    size_t got = 0;
    Status st = in_->read(buffer_.get(), bufferSize_, &got);
    if (!st) status_ = st;
    if (!st || got == 0) {
      ended_ = true;
      pieceStart_ = taken_;
      return false;
    }
    held_ = got;
    taken_ += got;
  }
  pieceStart_ = taken_ - held_;
  *piece = std::string_view(buffer_.get(), held_);
  held_ = 0;
  return true;
}

}  // namespace kobs
