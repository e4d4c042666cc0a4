// Fuzzes the reading of a log in any form: character set recognition and conversion,
// line ends, and gzip (the input may be, or may be made into, a gzip file cut anywhere).
// No crash, no hang, no sanitizer report; a log read in pieces of any size reads as the
// same log read whole; the line reading never hands out more than a line buffer holds,
// nor a zero byte.
//
// The first byte chooses: bits 0-2 the #lgc setting, bits 3-5 the piece size, bit 6 to
// compress the rest and cut the compressed bytes where the second byte says.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "import/gzip_bytes.h"
#include "import/log_decoder.h"
#include "import/log_source.h"

namespace {

class PieceSource final : public kobs::ByteSource {
 public:
  PieceSource(std::string text, size_t piece) : text_(std::move(text)), piece_(piece) {}
  bool next(std::string_view* piece) override {
    if (at_ >= text_.size()) return false;
    *piece = std::string_view(text_).substr(at_, piece_);
    at_ += piece->size();
    return true;
  }
  const kobs::Status& status() const override { return status_; }
  uint64_t diskPosition(size_t used) const override { return at_ + used; }

 private:
  std::string text_;
  size_t piece_;
  size_t at_ = 0;
  kobs::Status status_;
};

std::string gzipped(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::unique_ptr<kobs::ByteSource> sourceOf(const std::string& bytes, size_t piece) {
  auto raw = std::make_unique<PieceSource>(bytes, piece);
  if (kobs::GzipBytes::isGzip(bytes)) return std::make_unique<kobs::GzipBytes>(std::move(raw), "fuzz");
  return raw;
}

// All the decoded bytes, and whether reading ended without an error.
std::string decode(const std::string& bytes, size_t piece, kobs::LogEncoding encoding, bool* ok) {
  kobs::LogDecoder decoder(sourceOf(bytes, piece), encoding);
  std::string out;
  std::string_view p;
  while (decoder.next(&p)) {
    if (p.empty()) std::abort();
    out.append(p);
  }
  *ok = decoder.status().isOk();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int set = data[0] & 7;
  auto encoding = set <= 4 ? static_cast<kobs::LogEncoding>(set) : kobs::LogEncoding::kAuto;
  static const size_t kPieces[] = {1, 2, 3, 7, 64, 4093, 65537, 1 << 20};
  size_t piece = kPieces[(data[0] >> 3) & 7];
  std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (data[0] & 0x40) {
    std::string gz = gzipped(bytes);
    bytes = gz.substr(0, gz.size() * data[1] / 255);
  }

  bool wholeOk = false, piecesOk = false;
  std::string whole = decode(bytes, bytes.size() + 1, encoding, &wholeOk);
  std::string pieces = decode(bytes, piece, encoding, &piecesOk);
  // Where the pieces fall changes nothing, compressed or not.
  if (wholeOk != piecesOk || whole != pieces) std::abort();

  kobs::LineSource lines(sourceOf(bytes, piece));
  std::string line;
  while (lines.read(&line)) {
    if (line.size() > kobs::LineSource::kMaxPiece || line.find('\0') != std::string::npos) std::abort();
  }
  return 0;
}
