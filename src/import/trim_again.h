// Trimming a line that has been trimmed already. A trimmed text ends in a byte above the
// blank that is no lone lead byte, or, when a lone lead byte was cut away, possibly in a
// blank or control byte; only then can a second trim change it. Skipping the scan in every
// other case keeps the result of trimLine exactly.
#pragma once

#include <string>

#include "text/sjis.h"

namespace kobs {

inline void trimAgain(std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) trimLine(text);
}

// Cuts a text that is trimmed already to width bytes and trims it.
inline void cutTrimmedInPlace(std::string& text, size_t width) {
  if (text.size() > width) {
    text.resize(width);
    trimLine(text);
  } else {
    trimAgain(text);
  }
}

// The text cut to width bytes and trimmed, for a text that is trimmed already.
inline std::string cutTrimmed(std::string text, size_t width) {
  cutTrimmedInPlace(text, width);
  return text;
}

}  // namespace kobs
