// The layout of an article's text into the screen file's body lines: 79 columns, padded
// with blanks, each ended by CR LF.
//
// What must stay true:
// - Every byte of code 32 and up takes one column (both bytes of a double-byte character
//   count); a tab fills blanks up to the next multiple of 8, at most to column 79.
// - A CR ends the screen line; an LF ends it too unless it follows a CR (the CR LF of a
//   stored line ends one screen line).
// - A line is written once it reaches 79 columns; when its last byte is the first byte of a
//   double-byte character, that byte starts the next line instead, so no character is split.
// - Control bytes other than tab, CR and LF never reach the screen file.
// - Nothing is lost: the text is taken in pieces of any size with the column kept across
//   them, and finish() writes the last screen line even without a line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kobs {

class ScreenLayout {
 public:
  static constexpr int kColumns = 79;

  // Appends the body lines to *out.
  explicit ScreenLayout(std::string* out) : out_(out) {}

  // Leaves out the first screen line of the text (a mail's sender line).
  void skipFirstLine() { skip_ = 1; }

  // Lays out the next piece of decoded text.
  void add(std::string_view text);
  // Writes the last screen line when it holds anything.
  void finish();

  // Body lines written so far.
  int32_t lines() const { return lines_; }

 private:
  void endLine();

  std::string* out_;
  std::string line_;
  bool afterCarriageReturn_ = false;
  bool endsInLead_ = false;  // line_'s last byte starts a double-byte character
  int skip_ = 0;
  int32_t lines_ = 0;
};

}  // namespace kobs
