// Buffered sequential reader and writer over a positional File.
#include "platform/buffered_io.h"

#include <algorithm>
#include <cstring>

namespace kobs {

SequentialReader::SequentialReader(File* file, uint64_t start, size_t bufferSize)
    : file_(file), bufferLimit_(std::max<size_t>(bufferSize, 16)), bufferStart_(start) {}

bool SequentialReader::fill() {
  if (eof_ || !status_.isOk()) return false;
  bufferStart_ += pos_;
  pos_ = 0;
  // The buffer is as large as what is left of the file, up to its limit, so a short file
  // (a scratch file, most logs) costs no megabyte; it doubles when a read fills it (a file
  // that grows while it is read).
  if (capacity_ == 0) {
    uint64_t size = 0;
    uint64_t left = file_->size(&size) && size > bufferStart_ ? size - bufferStart_ : 0;
    capacity_ = static_cast<size_t>(std::clamp<uint64_t>(left + 1, std::min(kSmallestBuffer, bufferLimit_), bufferLimit_));
    buffer_.reset(new char[capacity_]);
  } else if (len_ == capacity_ && capacity_ < bufferLimit_) {
    capacity_ = std::min(bufferLimit_, 2 * capacity_);
    buffer_.reset(new char[capacity_]);
  }
  len_ = 0;
  size_t got = 0;
  status_ = file_->readAt(bufferStart_, buffer_.get(), capacity_, &got);
  len_ = got;
  if (got == 0) eof_ = true;
  return got > 0;
}

void SequentialReader::seek(uint64_t position) {
  bufferStart_ = position;
  pos_ = 0;
  len_ = 0;
  eof_ = false;
}

bool SequentialReader::readLine(std::string* line, size_t maxBytes) {
  line->clear();
  if (maxBytes == 0) return false;
  while (line->size() < maxBytes) {
    if (pos_ >= len_ && !fill()) break;
    if (takeLinePiece(buffer_.get(), len_, &pos_, maxBytes, line)) break;
  }
  return !line->empty();
}

size_t SequentialReader::read(void* buf, size_t n) {
  char* out = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    if (pos_ >= len_ && !fill()) break;
    size_t take = std::min(len_ - pos_, n - done);
    std::memcpy(out + done, buffer_.get() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

SequentialWriter::SequentialWriter(File* file, uint64_t start, size_t bufferSize)
    : file_(file), capacity_(std::max<size_t>(bufferSize, 16)), flushedTo_(start) {
  // Grows as it fills, up to its capacity: a few records written cost no megabyte.
  buffer_.reserve(std::min<size_t>(capacity_, 4096));
}

SequentialWriter::~SequentialWriter() { flush(); }

void SequentialWriter::write(const void* data, size_t n) {
  if (!status_.isOk()) return;
  if (buffer_.size() + n > capacity_) {
    flush();
    if (!status_.isOk()) return;
  }
  if (n >= capacity_) {
    status_ = file_->writeAt(flushedTo_, data, n);
    if (status_.isOk()) flushedTo_ += n;
    return;
  }
  buffer_.append(static_cast<const char*>(data), n);
}

Status SequentialWriter::flush() {
  if (status_.isOk() && !buffer_.empty()) {
    status_ = file_->writeAt(flushedTo_, buffer_.data(), buffer_.size());
    if (status_.isOk()) flushedTo_ += buffer_.size();
  }
  buffer_.clear();
  return status_;
}

}  // namespace kobs
