// Whole texts between Shift-JIS (CP932) with CR LF line ends, the form of the program's
// files, and UTF-8 with LF line ends, the form an editor on a UTF-8 terminal expects.
// Unlike the terminal's streams (charset.h) nothing is dropped quietly: the way back names
// every line that held a character Shift-JIS cannot hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kobs {

struct Utf8Text {
  std::string text;
  // False when some bytes would not come back the same from convertToSjisText: bytes that
  // start no CP932 character, or characters CP932 writes in two ways.
  bool lossless = true;
};

// CP932 text to UTF-8: CR LF (and a lone CR) become LF, a final Ctrl-Z is left off.
Utf8Text convertToUtf8Text(std::string_view sjis);

struct SjisText {
  std::string text;
  // Line numbers (from 1) holding a character that CP932 lacks or bytes that are no UTF-8;
  // each such character stands as the replacement in text.
  std::vector<int32_t> lostLines;
};

// UTF-8 text to CP932 with CR LF line ends (an LF, with or without its CR, ends a line).
// Each character CP932 cannot hold becomes `replacement`.
SjisText convertToSjisText(std::string_view utf8, std::string_view replacement);

}  // namespace kobs
