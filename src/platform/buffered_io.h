// Buffered sequential reading and writing over a File, so that reading a log line by line
// or appending many records costs one system call per buffer, not one per line or field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace kobs {

// Appends to *line the bytes of buffer[*pos, length) up to and including the first line
// feed, but no more than make the line maxBytes long, and moves *pos past them; true when
// the line feed was taken. The line reading of fgets, one buffer at a time.
inline bool takeLinePiece(const char* buffer, size_t length, size_t* pos, size_t maxBytes, std::string* line) {
  size_t want = std::min(length - *pos, maxBytes - line->size());
  const char* start = buffer + *pos;
  const char* nl = static_cast<const char*>(std::memchr(start, '\n', want));
  size_t take = nl ? static_cast<size_t>(nl - start) + 1 : want;
  line->append(start, take);
  *pos += take;
  return nl != nullptr;
}

// Reads a file from a position onwards, with the line reading of the C library's fgets.
class SequentialReader {
 public:
  explicit SequentialReader(File* file, uint64_t start = 0, size_t bufferSize = 1 << 20);

  // Reads at most maxBytes bytes, stopping after the first line feed. Returns false when
  // nothing was left to read. A longer line comes back in pieces, as fgets gives it.
  bool readLine(std::string* line, size_t maxBytes);
  // Reads up to n bytes; returns the number read (less at the end of the file).
  size_t read(void* buf, size_t n);
  // Position in the file of the next byte to be read.
  uint64_t position() const { return bufferStart_ + pos_; }
  void seek(uint64_t position);
  bool failed() const { return !status_.isOk(); }
  const Status& status() const { return status_; }

 private:
  bool fill();

  static constexpr size_t kSmallestBuffer = 4096;

  File* file_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;  // bytes of buffer_
  size_t bufferLimit_;   // the most it grows to
  uint64_t bufferStart_;  // file position of buffer_[0]
  size_t pos_ = 0;        // next byte within the buffer
  size_t len_ = 0;        // valid bytes in the buffer
  bool eof_ = false;
  Status status_;
};

// Writes a file sequentially from a position onwards through a buffer. The first error is
// kept and reported by flush(); later writes are dropped.
class SequentialWriter {
 public:
  explicit SequentialWriter(File* file, uint64_t start = 0, size_t bufferSize = 1 << 16);
  ~SequentialWriter();

  void write(const void* data, size_t n);
  void write(const std::string& s) { write(s.data(), s.size()); }
  // Position in the file of the next byte to be written.
  uint64_t position() const { return flushedTo_ + buffer_.size(); }
  Status flush();
  const Status& status() const { return status_; }

 private:
  File* file_;
  std::string buffer_;
  size_t capacity_;
  uint64_t flushedTo_;
  Status status_;
};

}  // namespace kobs
