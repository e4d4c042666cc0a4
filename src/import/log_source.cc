// Line reading for the import, and the opening of a log in any of its forms.
#include "import/log_source.h"

#include <algorithm>
#include <cstring>

#include "import/gzip_bytes.h"
#include "import/log_decoder.h"
#include "platform/buffered_io.h"

namespace kobs {

namespace {

// The log is read 64 KiB at a time: the bytes the kernel copies in are parsed while they
// are still in the core's cache. A megabyte read at once had left the cache before most of
// its lines were looked at (an all-ASCII import ran 10-20% longer).
constexpr size_t kLogBuffer = 1 << 16;
// The least buffer a log of known size gets: enough that a log that grows while it is
// read is not read a few bytes at a time.
constexpr size_t kSmallestLogBuffer = 256;

size_t zeroSearch(std::string_view piece, size_t from) {
  if (from >= piece.size()) return std::string_view::npos;
  const void* hit = std::memchr(piece.data() + from, '\0', piece.size() - from);
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - piece.data()) : std::string_view::npos;
}

}  // namespace

LineSource::LineSource(File* file, uint64_t start, size_t bufferSize)
    : source_(std::make_unique<FileBytes>(file, start, bufferSize)) {}

LineSource::LineSource(SourceRef source) : source_(std::move(source)) {}

bool LineSource::nextPiece() {
  bool got = source_->next(&piece_);
  if (!got) piece_ = {};
  pos_ = 0;
  zeroAt_ = zeroSearch(piece_, 0);
  // Asked once a piece, not once a line: the progress bar asks for every line.
  pieceExact_ = source_->exactPositions();
  pieceStart_ = source_->diskPosition(0);
  return got;
}

size_t LineSource::zeroFrom(size_t from) {
  if (zeroAt_ < from) zeroAt_ = zeroSearch(piece_, from);
  return zeroAt_;
}

bool LineSource::read(std::string_view* raw) {
  // Most pieces lie whole in the source's piece: a view of them is the piece.
  const size_t left = piece_.size() - pos_;
  if (left > 0) {
    const size_t want = std::min(left, kMaxPiece);
    const char* start = piece_.data() + pos_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', want));
    if (nl || want == kMaxPiece) {
      const size_t take = nl ? static_cast<size_t>(nl - start) + 1 : want;
      const size_t zero = zeroFrom(pos_);
      *raw = std::string_view(start, zero < pos_ + take ? zero - pos_ : take);
      pos_ += take;
      return true;
    }
  }
  return readAcross(raw);
}

bool LineSource::readAcross(std::string_view* raw) {
  carry_.clear();
  while (carry_.size() < kMaxPiece) {
    if (pos_ >= piece_.size() && !nextPiece()) break;
    if (takeLinePiece(piece_.data(), piece_.size(), &pos_, kMaxPiece, &carry_)) break;
  }
  if (carry_.empty()) {
    ended_ = true;
    *raw = {};
    return false;
  }
  size_t nul = carry_.find('\0');
  if (nul != std::string::npos) carry_.resize(nul);
  *raw = carry_;
  return true;
}

bool LineSource::read(std::string* raw) {
  std::string_view view;
  if (!read(&view)) {
    raw->clear();
    return false;
  }
  raw->assign(view.data(), view.size());
  return true;
}

Log::Log() = default;
Log::~Log() = default;

int64_t Log::replaced() const { return decoder_->replaced(); }

Status openLog(Env& env, const std::string& path, LogEncoding encoding, std::unique_ptr<Log>* log) {
  std::unique_ptr<InputStream> in;
  Status st = env.openInput(path, &in);
  if (!st) return st;
  auto opened = std::make_unique<Log>();
  opened->sizeKnown_ = in->knownSize(&opened->diskSize_);

  // A log of known size gets a buffer no larger than itself, with a byte to spare: it is
  // read whole in one piece when it is short, and a short log costs no 64 KiB (nor four pages).
  size_t buffer = kLogBuffer;
  if (opened->sizeKnown_) {
    buffer = static_cast<size_t>(std::clamp<uint64_t>(opened->diskSize_ + 1, kSmallestLogBuffer, kLogBuffer));
  }
  ByteSource* bytes = &opened->stream_.emplace(std::move(in), buffer);
  if (GzipBytes::isGzip(opened->stream_->peek(2))) {
    opened->gzip_ = std::make_unique<GzipBytes>(*opened->stream_, path);
    bytes = opened->gzip_.get();
  }
  opened->decoder_.emplace(*bytes, encoding);
  opened->lines_.emplace(*opened->decoder_);
  *log = std::move(opened);
  return Status::ok();
}

}  // namespace kobs
