// Reading one UTF-8 character, strictly (no overlong forms, no surrogates, nothing above
// U+10FFFF), so that recognition and conversion agree on what is valid.
#pragma once

#include <cstddef>
#include <string_view>

namespace kobs {

// Reads the character that begins at text[i] (a byte of 0x80 or above). Returns its
// length with *c the character; for an invalid sequence the length of its longest valid
// beginning (at least 1) with *c 0; 0 when the text ends inside a valid beginning.
inline size_t readUtf8Char(std::string_view text, size_t i, char32_t* c) {
  unsigned char b = static_cast<unsigned char>(text[i]);
  size_t n;
  char32_t v;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    v = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    v = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    v = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    *c = 0;
    return 1;
  }
  for (size_t k = 1; k < n; ++k) {
    if (i + k >= text.size()) return 0;
    unsigned char t = static_cast<unsigned char>(text[i + k]);
    if (t < lo || t > hi) {
      *c = 0;
      return k;
    }
    lo = 0x80;
    hi = 0xBF;
    v = v << 6 | (t & 0x3F);
  }
  *c = v;
  return n;
}

}  // namespace kobs
