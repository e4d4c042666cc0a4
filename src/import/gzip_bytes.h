// A gzip-compressed log, inflated through zlib as it is read: never unpacked to disk nor
// held whole. Members written one after the other (as `cat a.gz b.gz` gives) are read as
// one text, as gzip reads them.
//
// What must stay true: everything inflated before damage or a cut-off end is handed out
// first; the damage then ends reading with an error, never with a quiet end.
#pragma once

#include <zlib.h>

#include <memory>
#include <string>

#include "import/byte_source.h"

namespace kobs {

class GzipBytes final : public ByteSource {
 public:
  // `name` names the log in messages.
  GzipBytes(SourceRef compressed, std::string name, size_t bufferSize = 1 << 18);
  ~GzipBytes() override;
  GzipBytes(const GzipBytes&) = delete;
  GzipBytes& operator=(const GzipBytes&) = delete;

  // True when the bytes begin with the gzip magic number.
  static bool isGzip(std::string_view start);

  bool next(std::string_view* piece) override;
  const Status& status() const override { return status_; }
  // The compressed bytes read so far.
  uint64_t diskPosition(size_t) const override { return input_->diskPosition(inputUsed()); }
  bool exactPositions() const override { return false; }

 private:
  size_t inputUsed() const { return inputPiece_.size() - stream_.avail_in; }
  void fail(const std::string& what);

  SourceRef input_;
  std::string name_;
  // Left unfilled: inflate writes what it hands out, and a short log touches little of it.
  std::unique_ptr<char[]> buffer_;
  size_t bufferSize_;
  z_stream stream_{};
  bool ready_ = false;          // inflateInit2 succeeded
  std::string_view inputPiece_;
  bool inputEnded_ = false;
  bool betweenMembers_ = false; // a member has ended; more input must be another member
  Status status_;
};

}  // namespace kobs
