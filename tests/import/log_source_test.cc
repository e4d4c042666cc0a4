// The import's line reading over sources that hand out their bytes in pieces of every
// size: the lines never depend on where the pieces end, whether a line lies in one piece
// or runs over several, however long it is, and wherever its zero bytes stand.
#include "import/log_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kobs {
namespace {

// Hands out a text in pieces of the given sizes, the last size repeated.
class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string text, std::vector<size_t> sizes) : text_(std::move(text)), sizes_(std::move(sizes)) {}
  bool next(std::string_view* piece) override {
    if (at_ >= text_.size()) {
      pieceStart_ = at_;
      return false;
    }
    size_t size = sizes_[std::min(handed_++, sizes_.size() - 1)];
    // Each piece in a buffer of its own, gone at the next call, as a read buffer is.
    buffer_ = text_.substr(at_, size);
    pieceStart_ = at_;
    at_ += buffer_.size();
    *piece = buffer_;
    return true;
  }
  const Status& status() const override { return status_; }
  uint64_t diskPosition(size_t used) const override { return pieceStart_ + used; }

 private:
  std::string text_;
  std::vector<size_t> sizes_;
  std::string buffer_;
  size_t handed_ = 0;
  size_t at_ = 0;
  size_t pieceStart_ = 0;
  Status status_;
};

// The lines as fgets into a 256-byte buffer gives them, each cut at its first zero byte.
std::vector<std::string> expectedLines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t take = std::min(nl == std::string::npos ? text.size() - at : nl - at + 1, LineSource::kMaxPiece);
    std::string line = text.substr(at, take);
    out.push_back(line.substr(0, line.find('\0')));
    at += take;
  }
  return out;
}

struct Read {
  std::vector<std::string> lines;
  std::vector<uint64_t> positions;
};

Read readAll(const std::string& text, std::vector<size_t> sizes, bool asStrings) {
  LineSource source(std::make_unique<PieceSource>(text, std::move(sizes)));
  Read r;
  std::string line;
  std::string_view view;
  while (asStrings ? source.read(&line) : source.read(&view)) {
    r.lines.push_back(asStrings ? line : std::string(view));
    r.positions.push_back(source.position());
  }
  EXPECT_TRUE(source.ended());
  return r;
}

std::string sampleText() {
  using namespace std::string_literals;
  std::string text = "Note 1  board (pc.chat)\r\n[ BASENOTE ]\r\n\r\n";
  text += std::string(254, 'a') + "\r\n";                           // the line end falls behind a full piece
  text += std::string(255, 'b') + "\n";                             // the line feed alone behind it
  text += std::string(600, 'c') + "\r\n";                           // three pieces of one long line
  text += "\x82\xA0\x82\xA2\x82\xA4 kana\r\n";                      // double-byte characters
  text += std::string(253, 'd') + "\x82\xA0" + "e\r\n";             // one cut inside a character
  text += "zero\0byte\r\nthe next line\r\n"s;                       // the bytes behind a zero go
  text += "\0at the start\r\n"s + "two\0zeros\0here\r\n"s;
  text += std::string(300, 'f') + "\0tail\r\n"s;                    // a zero in a line's second piece
  text += "no line end at the end";
  return text;
}

TEST(LineSource, LinesAreTheSameWhereverThePiecesEnd) {
  const std::string text = sampleText();
  const std::vector<std::string> expected = expectedLines(text);
  std::vector<std::vector<size_t>> splits;
  for (size_t size = 1; size <= 300; ++size) splits.push_back({size});
  splits.push_back({1 << 20});
  splits.push_back({24, 1, 255, 2, 256, 3, 7});  // uneven pieces
  splits.push_back({26, 40, 1, 1000});
  for (const auto& sizes : splits) {
    for (bool asStrings : {false, true}) {
      Read r = readAll(text, sizes, asStrings);
      ASSERT_EQ(r.lines, expected) << "pieces of " << sizes[0] << (asStrings ? ", strings" : ", views");
      // The position after each line is where the next line begins in the source.
      uint64_t at = 0;
      for (size_t i = 0; i < expected.size(); ++i) {
        size_t nl = text.find('\n', at);
        at += std::min(nl == std::string::npos ? text.size() - at : nl - at + 1, LineSource::kMaxPiece);
        ASSERT_EQ(r.positions[i], at) << "line " << i << ", pieces of " << sizes[0];
      }
    }
  }
}

TEST(LineSource, AnEmptySourceHasNoLines) {
  Read r = readAll("", {16}, false);
  EXPECT_TRUE(r.lines.empty());
}

}  // namespace
}  // namespace kobs
