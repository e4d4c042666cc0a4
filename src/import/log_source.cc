// Line reading for the import, and the opening of a log in any of its forms.
#include "import/log_source.h"

#include <algorithm>

#include "import/gzip_bytes.h"
#include "import/log_decoder.h"
#include "platform/buffered_io.h"

namespace kobs {

namespace {

constexpr size_t kLogBuffer = 1 << 20;

}  // namespace

LineSource::LineSource(File* file, uint64_t start, size_t bufferSize)
    : source_(std::make_unique<FileBytes>(file, start, bufferSize)) {}

LineSource::LineSource(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

bool LineSource::nextPiece() {
  bool got = source_->next(&piece_);
  if (!got) piece_ = {};
  pos_ = 0;
  // Asked once a piece, not once a line: the progress bar asks for every line.
  pieceExact_ = source_->exactPositions();
  pieceStart_ = source_->diskPosition(0);
  return got;
}

bool LineSource::read(std::string* raw) {
  raw->clear();
  while (raw->size() < kMaxPiece) {
    if (pos_ >= piece_.size() && !nextPiece()) break;
    if (takeLinePiece(piece_.data(), piece_.size(), &pos_, kMaxPiece, raw)) break;
  }
  if (raw->empty()) {
    ended_ = true;
    return false;
  }
  size_t nul = raw->find('\0');
  if (nul != std::string::npos) raw->resize(nul);
  return true;
}

int64_t Log::replaced() const { return decoder_->replaced(); }

Status openLog(Env& env, const std::string& path, LogEncoding encoding, std::unique_ptr<Log>* log) {
  std::unique_ptr<InputStream> in;
  Status st = env.openInput(path, &in);
  if (!st) return st;
  auto opened = std::make_unique<Log>();
  opened->sizeKnown_ = in->knownSize(&opened->diskSize_);

  // A log of known size gets a buffer no larger than itself: a short log costs no megabyte.
  size_t buffer = kLogBuffer;
  if (opened->sizeKnown_) buffer = static_cast<size_t>(std::clamp<uint64_t>(opened->diskSize_ + 1, 4096, kLogBuffer));
  auto stream = std::make_unique<StreamBytes>(std::move(in), buffer);
  std::unique_ptr<ByteSource> bytes;
  if (GzipBytes::isGzip(stream->peek(2))) {
    bytes = std::make_unique<GzipBytes>(std::move(stream), path);
  } else {
    bytes = std::move(stream);
  }
  auto decoder = std::make_unique<LogDecoder>(std::move(bytes), encoding);
  opened->decoder_ = decoder.get();
  opened->lines_ = std::make_unique<LineSource>(std::move(decoder));
  *log = std::move(opened);
  return Status::ok();
}

}  // namespace kobs
