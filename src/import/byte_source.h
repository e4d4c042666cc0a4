// The bytes under the import's line reading, a piece at a time: a file read at positions
// (scratch files, which are read again from the start), a log read once as a stream (an
// ordinary file, a pipe or a FIFO), or a stage that turns the pieces of another source
// into the store's form (decompression, character set and line-end conversion).
//
// What must stay true: a piece lies in the source's own buffer and is valid until the
// next call; reading copies nothing more than the read from the host into that buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace kobs {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next piece (never empty); false at the end of the bytes or on an error.
  virtual bool next(std::string_view* piece) = 0;
  // Why reading ended: ok at the end of the bytes.
  virtual const Status& status() const = 0;
  // How far into the file on disk the source has read once `used` bytes of the last
  // piece are taken; exact where pieces are the file's own bytes, else all input taken.
  virtual uint64_t diskPosition(size_t used) const = 0;
  // True when the last piece is the file's own bytes, so that diskPosition(used) is the
  // position of the piece plus used.
  virtual bool exactPositions() const { return true; }
  // Starts again from the first byte; false where a source cannot.
  virtual bool rewind() { return false; }
};

// A File read at positions, from a start onwards, through one buffer, up to its end or a
// position set as the end (a scratch file used again holds bytes of the text before behind
// what was written for the new one). The buffer is made when it is first needed, as large
// as the bytes to be read then, up to bufferSize, and grows with a longer text: a scratch
// file of a few lines costs no 64 KiB.
class FileBytes final : public ByteSource {
 public:
  FileBytes(File* file, uint64_t start, size_t bufferSize);
  bool next(std::string_view* piece) override;
  const Status& status() const override { return status_; }
  uint64_t diskPosition(size_t used) const override { return pieceStart_ + used; }
  bool rewind() override;
  // Reading ends at `end` (or at the end of the file, where that comes first).
  void setEnd(uint64_t end) { end_ = end; }

 private:
  // How much of the buffer a read of `want` bytes needs.
  size_t bufferNeeded(size_t want);

  File* file_;
  std::unique_ptr<char[]> buffer_;  // not cleared: a short log touches little of it
  size_t capacity_ = 0;             // bytes of buffer_
  size_t bufferSize_;               // the most it grows to
  uint64_t pieceStart_;  // file position of the last piece
  uint64_t nextRead_;
  uint64_t end_ = UINT64_MAX;
  Status status_;
};

// The source a stage reads: its own, or one that outlives it, kept beside the stage by
// their owner (the stages of an opened log live side by side in one object).
class SourceRef {
 public:
  template <typename Source>
  SourceRef(std::unique_ptr<Source> own) : own_(std::move(own)), source_(own_.get()) {}
  SourceRef(ByteSource& other) : source_(&other) {}
  ByteSource* operator->() const { return source_; }

 private:
  std::unique_ptr<ByteSource> own_;
  ByteSource* source_;
};

// An InputStream read once. The first bytes can be looked at before they are read, to
// tell what kind of log it is.
class StreamBytes final : public ByteSource {
 public:
  StreamBytes(std::unique_ptr<InputStream> in, size_t bufferSize);
  // The first bytes, at least n of them unless the input is shorter (or fails).
  std::string_view peek(size_t n);
  bool next(std::string_view* piece) override;
  const Status& status() const override { return status_; }
  uint64_t diskPosition(size_t used) const override { return pieceStart_ + used; }

 private:
  bool fill(size_t upTo);

  std::unique_ptr<InputStream> in_;
  std::unique_ptr<char[]> buffer_;  // not cleared: a short log touches little of it
  size_t bufferSize_;
  size_t held_ = 0;       // bytes in the buffer not yet handed out
  uint64_t pieceStart_ = 0;
  uint64_t taken_ = 0;    // bytes read from the input
  bool ended_ = false;
  Status status_;
};

}  // namespace kobs
