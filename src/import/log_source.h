// Line reading for the import: a log or a scratch file read through a large buffer, in
// pieces of at most 255 bytes up to and including a line feed, as the service's lines
// were read into a 256-byte buffer. A zero byte ends the piece it stands in (the bytes
// behind it in that piece are dropped), so every piece is a text without zero bytes.
//
// A log is opened by openLog in whatever form it is kept: Shift-JIS, EUC-JP, ISO-2022-JP
// or UTF-8, with CR LF, LF or CR line ends, plain or gzip-compressed, an ordinary file
// or a pipe. Its lines come out as the captured Shift-JIS CR LF lines.
//
// What must stay true: a read error or damaged compressed data ends the lines with that
// error in status(), never as a quiet end of the log; a Shift-JIS CR LF log is read
// straight from the buffer its bytes are read into.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "import/byte_source.h"
#include "import/log_decoder.h"
#include "platform/env.h"
#include "text/log_encoding.h"

namespace kobs {

class GzipBytes;

class LineSource {
 public:
  static constexpr size_t kMaxPiece = 255;

  // A file read at positions from `start` (scratch files).
  LineSource(File* file, uint64_t start = 0, size_t bufferSize = 1 << 20);
  explicit LineSource(SourceRef source);

  // The next piece, raw (line end included); false at the end of the file or on an error.
  bool read(std::string* raw);
  // The same piece as a view, valid until the next read or rewind: a piece that lies in one
  // buffer of the source is not copied.
  bool read(std::string_view* raw);
  // How far into the file on disk reading has come.
  uint64_t position() const { return pieceExact_ ? pieceStart_ + pos_ : pieceStart_; }
  // True once a read has found nothing left.
  bool ended() const { return ended_; }
  // Why reading ended: ok at the end of the file.
  const Status& status() const { return source_->status(); }
  void rewind() {
    source_->rewind();
    piece_ = {};
    pos_ = 0;
    zeroAt_ = std::string_view::npos;
    pieceStart_ = 0;
    ended_ = false;
  }

 private:
  SourceRef source_;
  // Takes the next piece of the source; false at its end.
  bool nextPiece();
  // A read piece that runs past the end of the source's piece, gathered into carry_.
  bool readAcross(std::string_view* raw);
  // Where in piece_ the first zero byte at or behind `from` stands (npos: none).
  size_t zeroFrom(size_t from);

  std::string_view piece_;
  size_t pos_ = 0;
  // The first zero byte of piece_ at or behind the place it was looked for from (npos: none
  // there), so that each piece is searched for zero bytes once rather than once a line.
  size_t zeroAt_ = std::string_view::npos;
  std::string carry_;
  uint64_t pieceStart_ = 0;  // where on disk the piece begins (exact), or reading has come
  bool pieceExact_ = true;
  bool ended_ = false;
};

// A log opened for the import.
class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  LineSource& lines() { return *lines_; }
  // The size of the file on disk (compressed, when it is); false for a pipe.
  bool sizeKnown() const { return sizeKnown_; }
  uint64_t diskSize() const { return diskSize_; }
  // How many characters code page 932 lacks were replaced by "〓".
  int64_t replaced() const;

 private:
  friend Status openLog(Env&, const std::string&, LogEncoding, std::unique_ptr<Log>*);
  // The stages, each reading the one before it, side by side in this one object: the
  // file, its inflation when it is gzip, its conversion into the captured form, its lines.
  std::optional<StreamBytes> stream_;
  std::unique_ptr<GzipBytes> gzip_;
  std::optional<LogDecoder> decoder_;
  std::optional<LineSource> lines_;
  bool sizeKnown_ = false;
  uint64_t diskSize_ = 0;
};

// Opens the log at path, read in the character set given (kAuto: recognised). Fails as
// Env::openInput fails: a missing file, a directory, a device.
Status openLog(Env& env, const std::string& path, LogEncoding encoding, std::unique_ptr<Log>* log);

}  // namespace kobs
