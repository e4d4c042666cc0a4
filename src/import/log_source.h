// Line reading for the import: a log or a scratch file read through a large buffer, in
// pieces of at most 255 bytes up to and including a line feed, as the service's lines
// were read into a 256-byte buffer. A zero byte ends the piece it stands in (the bytes
// behind it in that piece are dropped), so every piece is a text without zero bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/buffered_io.h"
#include "platform/env.h"

namespace kobs {

class LineSource {
 public:
  static constexpr size_t kMaxPiece = 255;

  LineSource(File* file, uint64_t start = 0, size_t bufferSize = 1 << 20);
  // The next piece, raw (line end included); false at the end of the file or on an error.
  bool read(std::string* raw);
  uint64_t position() const { return reader_.position(); }
  // True once a read has found nothing left.
  bool ended() const { return ended_; }
  void rewind() {
    reader_.seek(0);
    ended_ = false;
  }

 private:
  SequentialReader reader_;
  bool ended_ = false;
};

}  // namespace kobs
