// The stage that gives the import a log in the form it was first captured in: code page
// 932 with CR LF line ends, whatever character set and line ends it has been kept in.
//
// A UTF-8 byte-order mark at the start is dropped. The first line feed tells the line ends
// (CR LF, or LF alone); carriage returns without a line feed in the 64 KiB behind the first
// of them tell CR alone. The character set is the one `#lgc` names, or else is recognised
// from the first 64 KiB behind the first byte that is not ASCII; until such a byte
// appears, ASCII is the same in every set and passes as it is.
//
// What must stay true: a Shift-JIS log with CR LF line ends passes as the pieces of the
// source below, untouched and uncopied but for the first 64 KiB of a short piece at the
// start, and with positions on disk exact to the byte; a stray CR inside it stays. In LF logs every LF
// without a CR before it gets one; in CR logs every CR, LF or CR LF becomes CR LF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "import/byte_source.h"
#include "text/cp932_conversion.h"
#include "text/log_encoding.h"

namespace kobs {

class LogDecoder final : public ByteSource {
 public:
  static constexpr size_t kLookahead = 64 * 1024;

  LogDecoder(SourceRef input, LogEncoding encoding);

  bool next(std::string_view* piece) override;
  const Status& status() const override { return input_->status(); }
  uint64_t diskPosition(size_t used) const override;
  bool exactPositions() const override { return handedRaw_ && input_->exactPositions(); }

  // The character set read (kAuto while only ASCII has been met).
  LogEncoding encoding() const { return encoding_; }
  // How many characters were replaced by "〓" because code page 932 lacks them.
  int64_t replaced() const { return conversion_ ? conversion_->replaced() : 0; }

 private:
  // kUndecided until the first line end: the bytes before it pass as they are.
  enum class LineEnds { kUndecided, kAsIs, kLf, kCr };

  // The next input: what was gathered for a look ahead, else a piece of the source.
  bool nextInput(std::string_view* in);
  // Reads pieces of the source onto *into until it holds `want` bytes or the source ends.
  void gather(std::string* into, size_t want);
  void start();
  // Drops a UTF-8 byte-order mark at the start (and then reads UTF-8).
  void dropByteOrderMark();
  // Picks the character set when `in` holds the first telltale, and the line ends when it
  // holds the first line end. When the look ahead needs more of the source, all of `in`
  // moves into held_ and *in becomes empty.
  void decideIn(std::string_view* in);
  // How much of text the line-end decision needs (0: none, or decided); decides from it:
  // an LF first, a CR LF first, else the first LF in the 64 KiB behind the first CR, or
  // none there (CR alone). Undecided while text is too short and not `complete`.
  size_t lineEndsNeed(std::string_view text) const;
  void decideLineEnds(std::string_view text, bool complete);
  // Decides the character set from the text's first telltale, if it has one.
  void recognise(std::string_view text, bool complete);
  void choose(LogEncoding encoding);
  // Converts and mends line ends; returns the piece to hand out.
  std::string_view transform(std::string_view in);
  // Mends the line ends of what is in converted_.
  std::string_view transformConverted();
  void mendLineEnds(std::string_view in, std::string* out);

  SourceRef input_;
  LogEncoding encoding_;
  bool started_ = false;
  bool finished_ = false;
  LineEnds lineEnds_ = LineEnds::kUndecided;
  std::unique_ptr<Cp932Conversion> conversion_;
  std::string_view pending_;  // a piece of the source looked at but not yet handed on
  uint64_t pendingDisk_ = 0;  // where pending_ begins on disk
  std::string held_;          // input gathered for a look ahead, waiting to be handed on
  uint64_t heldDisk_ = 0;     // where held_ begins on disk
  std::string handing_;       // held input being handed on
  bool sourceEnded_ = false;
  uint64_t inputDisk_ = 0;          // where the input being handed on begins on disk
  bool handedRaw_ = false;          // the last piece handed out is that input, unchanged
  size_t sourcePiece_ = 0;          // the size of the last piece read from the source
  bool lastWasCr_ = false;          // the last byte handed out was a CR
  size_t plainPrefix_ = 0;          // bytes of the next input that stand before the telltale
  std::string converted_, mended_;
};

}  // namespace kobs
