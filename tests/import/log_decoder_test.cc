// The log decoder over sources that hand out their bytes in pieces of every size: the
// result never depends on where the pieces end, and a Shift-JIS CR LF log passes
// through as the source's own pieces.
#include "import/log_decoder.h"

#include <gtest/gtest.h>

#include "import/log_forms_fixture.h"

namespace kobs::testing {
namespace {

// Hands out a text in pieces of a given size.
class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string text, size_t piece) : text_(std::move(text)), piece_(piece) {}
  bool next(std::string_view* piece) override {
    if (at_ >= text_.size()) return false;
    *piece = std::string_view(text_).substr(at_, piece_);
    last_ = piece->data();
    at_ += piece->size();
    return true;
  }
  const Status& status() const override { return status_; }
  uint64_t diskPosition(size_t used) const override { return at_ - std::min(at_, piece_) + used; }
  const char* last() const { return last_; }

 private:
  std::string text_;
  size_t piece_;
  size_t at_ = 0;
  const char* last_ = nullptr;
  Status status_;
};

std::string decodeAll(const std::string& bytes, size_t piece, LogEncoding encoding = LogEncoding::kAuto) {
  LogDecoder decoder(std::make_unique<PieceSource>(bytes, piece), encoding);
  std::string out;
  std::string_view p;
  while (decoder.next(&p)) out.append(p);
  return out;
}

TEST(LogDecoder, EveryFormInPiecesOfAnySizeGivesTheShiftJisCrLfText) {
  std::string sjis = sampleLog();
  std::string lf = withLineEnds(sjis, "\n");
  const std::pair<const char*, std::string> forms[] = {
      {"Shift-JIS CR LF", sjis},
      {"Shift-JIS LF", lf},
      {"Shift-JIS CR", withLineEnds(sjis, "\r")},
      {"EUC-JP LF", convertWithIconv(lf, "EUC-JP-MS", "CP932")},
      {"ISO-2022-JP LF", sjisToJis(lf)},
      {"UTF-8 CR with byte-order mark", "\xEF\xBB\xBF" + convertWithIconv(withLineEnds(sjis, "\r"), "UTF-8", "CP932")},
  };
  for (const auto& [what, bytes] : forms) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{64}, size_t{1} << 20}) {
      EXPECT_EQ(decodeAll(bytes, piece), sjis) << what << ", pieces of " << piece;
    }
  }
}

TEST(LogDecoder, ShiftJisCrLfPassesAsTheSourcesOwnPieces) {
  std::string sjis = longLog(1500);
  ASSERT_GT(sjis.size(), 6 * LogDecoder::kLookahead);
  auto source = std::make_unique<PieceSource>(sjis, 2 * LogDecoder::kLookahead);
  PieceSource* raw = source.get();
  LogDecoder decoder(std::move(source), LogEncoding::kAuto);
  std::string_view p;
  size_t pieces = 0;
  while (decoder.next(&p)) {
    EXPECT_EQ(p.data(), raw->last());
    EXPECT_EQ(decoder.diskPosition(10), raw->diskPosition(10));
    ++pieces;
  }
  EXPECT_GT(pieces, 2u);
  EXPECT_EQ(decoder.encoding(), LogEncoding::kSjis);
}

TEST(LogDecoder, LineEndsAreDecidedByTheFirstLineEnd) {
  // A CR LF log keeps a lone LF and a lone CR later on as they are.
  EXPECT_EQ(decodeAll("a\r\nb\nc\rd\r\n", 1), "a\r\nb\nc\rd\r\n");
  // An LF log: a CR before an LF stays single, a lone CR stays.
  EXPECT_EQ(decodeAll("a\nb\r\nc\rd\n", 1), "a\r\nb\r\nc\rd\r\n");
  // No LF at all: each CR ends a line.
  EXPECT_EQ(decodeAll("a\rb\r\rc\r", 1), "a\r\nb\r\n\r\nc\r\n");
  EXPECT_EQ(decodeAll("", 1), "");
}

TEST(LogDecoder, AsciiStartThenATelltaleFarBehindIt) {
  // The set is chosen only where its first telltale appears, past the first look ahead.
  std::string ascii(3 * LogDecoder::kLookahead, 'a');
  std::string euc = ascii + "\r\n\xA4\xA2\xA4\xA4\r\n";
  std::string eucOut = decodeAll(euc, 1000);
  EXPECT_EQ(eucOut.substr(ascii.size()), "\r\n\x82\xA0\x82\xA2\r\n");
  EXPECT_EQ(eucOut.size(), ascii.size() + 8);
  std::string jis = ascii + "\n\x1b$B$\"\x1b(B\n";
  std::string jisOut = decodeAll(jis, 7);
  EXPECT_EQ(jisOut.substr(ascii.size()), "\r\n\x82\xA0\r\n");
  EXPECT_EQ(jisOut.size(), ascii.size() + 6);
}

TEST(LogDecoder, BytesBeforeTheFirstTelltalePassAsTheyAreHoweverThePiecesFall) {
  // A shift byte before the first escape of ISO-2022-JP stays, as it does when the
  // escape comes in a later piece.
  std::string jis = "ab\x0f\x1b$B$\"\x1b(B\r\n";
  for (size_t piece : {size_t{1}, size_t{3}, size_t{100}}) {
    EXPECT_EQ(decodeAll(jis, piece), "ab\x0f\x82\xA0\r\n") << piece;
  }
}

TEST(LogDecoder, TelltaleThatCameWithALineEndWaitsForItsOwnLookAhead) {
  // The pieces "xy\r", "\n\xA4\xA2", ...: the line end reads on into a telltale, whose
  // two bytes alone would read as EUC-JP; the whole text is Shift-JIS (a half-width pair
  // and a hiragana that EUC-JP does not have).
  std::string log = "xy\r\n\xA4\xA2\x82\xA0\r\n";
  for (size_t piece : {size_t{1}, size_t{3}, size_t{100}}) EXPECT_EQ(decodeAll(log, piece), log) << piece;
}

TEST(LogDecoder, NamedSetIsTakenWithoutRecognition) {
  EXPECT_EQ(decodeAll("\xA4\xA2\r\n", 1, LogEncoding::kSjis), "\xA4\xA2\r\n");
  EXPECT_EQ(decodeAll("\xA4\xA2\r\n", 1, LogEncoding::kEuc), "\x82\xA0\r\n");
  // A byte-order mark is a character of its own in a log named Shift-JIS.
  EXPECT_EQ(decodeAll("\xEF\xBB\xBFx\r\n", 1, LogEncoding::kSjis), "\xEF\xBB\xBFx\r\n");
}

}  // namespace
}  // namespace kobs::testing
