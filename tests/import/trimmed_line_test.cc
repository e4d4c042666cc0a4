// Reading a log's lines trimmed in place against the plain way (each line read into a string,
// then trimLine), over texts of every kind of byte a log may hold and pieces of every size.
#include "import/trimmed_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kobs {
namespace {

// Hands out a text in pieces of one size, each in a buffer of its own that the next call
// replaces, as a read buffer is refilled.
class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string text, size_t size) : text_(std::move(text)), size_(size) {}
  bool next(std::string_view* piece) override {
    pieceStart_ = at_;
    if (at_ >= text_.size()) return false;
    buffer_ = text_.substr(at_, size_);
    at_ += buffer_.size();
    *piece = buffer_;
    return true;
  }
  const Status& status() const override { return status_; }
  uint64_t diskPosition(size_t used) const override { return pieceStart_ + used; }

 private:
  std::string text_, buffer_;
  size_t size_, at_ = 0, pieceStart_ = 0;
  Status status_;
};

std::vector<std::string> plainLines(const std::string& text, size_t piece) {
  LineSource source(std::make_unique<PieceSource>(text, piece));
  std::vector<std::string> lines;
  std::string line;
  while (source.read(&line)) {
    trimLine(line);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> viewedLines(const std::string& text, size_t piece) {
  LineSource source(std::make_unique<PieceSource>(text, piece));
  std::vector<std::string> lines;
  std::string buffer;
  std::string_view line;
  while (readTrimmedLine(source, &buffer, &line)) lines.push_back(std::string(line));
  return lines;
}

TEST(TrimmedLine, GivesWhatTrimLineGives) {
  // Blanks, tabs, ESC and other control bytes, zero bytes, lead and trail bytes (a lone
  // lead byte at a line's end), DEL and the line ends themselves.
  const std::string bytes("a \t\x1b\x01\x00\x81\x82\xa0\x7f\x5c\r\nZ", 15);
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int lines = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < lines; ++k) {
      const size_t length = random() % (round % 5 == 0 ? 600 : 40);  // some longer than one read
      for (size_t i = 0; i < length; ++i) text += bytes[random() % bytes.size()];
      text += random() % 4 == 0 ? "  \r\n" : "\r\n";
    }
    for (size_t piece : {size_t{7}, size_t{256}, size_t{1} << 16}) {
      EXPECT_EQ(viewedLines(text, piece), plainLines(text, piece)) << "round " << round << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace kobs
