// Streaming gzip decompression.
#include "import/gzip_bytes.h"

#include <cerrno>

namespace kobs {

namespace {

// 15 window bits, and 16 for the gzip wrapper (header and CRC trailer) alone.
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

GzipBytes::GzipBytes(SourceRef compressed, std::string name, size_t bufferSize)
    : input_(std::move(compressed)),
      name_(std::move(name)),
      buffer_(new char[bufferSize]),
      bufferSize_(bufferSize) {
  // Whether zlib's state was set up decides two things later: next() refuses to run without it,
  // and the destructor releases it only when it exists.
  ready_ = inflateInit2(&stream_, kGzipWindowBits) == Z_OK;
  if (!ready_) fail("cannot start decompression");
}

GzipBytes::~GzipBytes() {
  if (ready_) inflateEnd(&stream_);
}

// The bytes are compared as unsigned because a plain char may be signed, where 0x8B reads as -117
// and would never match.
bool GzipBytes::isGzip(std::string_view start) {
  return start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0x1F &&
         static_cast<unsigned char>(start[1]) == 0x8B;
}

// The first failure is kept; a later one doesn't replace it.
void GzipBytes::fail(const std::string& what) {
  if (status_.isOk()) status_ = Status::error(EIO, "read " + name_ + ": " + what);
}

bool GzipBytes::next(std::string_view* piece) {
  if (!status_.isOk() || !ready_) return false;
  for (;;) {
    // The next piece is fetched only once zlib has used up the last one, since fetching
    // invalidates the bytes next_in points at.
    if (stream_.avail_in == 0 && !inputEnded_) {
      if (input_->next(&inputPiece_)) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inputPiece_.data()));
        stream_.avail_in = static_cast<uInt>(inputPiece_.size());
      } else {
        inputPiece_ = {};
        inputEnded_ = true;
        if (!input_->status().isOk()) {
          status_ = input_->status();
          return false;
        }
      }
    }
    // Input may end only between members; anywhere else the end of a member is still owed.
    if (stream_.avail_in == 0 && inputEnded_) {
      if (!betweenMembers_) fail("the compressed data ends early (the file is cut short)");
      return false;
    }
    if (betweenMembers_) {
      // More bytes after a member: they must be a member of their own.
      inflateReset(&stream_);
      // The reset leaves next_in and avail_in alone, so the new member starts at the byte behind
      // the last trailer, even in mid-piece.
      betweenMembers_ = false;
    }
    stream_.next_out = reinterpret_cast<Bytef*>(buffer_.get());
    stream_.avail_out = static_cast<uInt>(bufferSize_);
    // Z_BUF_ERROR only means no progress was possible, so the loop goes on to fetch input.
    int r = inflate(&stream_, Z_NO_FLUSH);
    size_t produced = bufferSize_ - stream_.avail_out;
    if (r == Z_STREAM_END) {
      betweenMembers_ = true;
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      std::string why = stream_.msg ? stream_.msg : "invalid data";
      fail("the compressed data is damaged (" + why + ")");
      // What was inflated before the damage still counts.
      if (produced == 0) return false;
    }
    // A round may yield nothing, as when only header bytes were read; looping keeps an empty piece
    // from being returned.
    if (produced > 0) {
      *piece = std::string_view(buffer_.get(), produced);
      return true;
    }
  }
}

}  // namespace kobs
