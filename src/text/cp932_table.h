// The code page 932 (Shift-JIS) character set as the C library's converter knows it, in
// both directions, for turning logs kept in other character sets into the store's own.
//
// What must stay true: a Unicode character maps to the code the C library's converter
// gives for it (for a character with two codes, the one the converter prefers), and the
// variants that other converters write for the same characters (WAVE DASH for FULLWIDTH
// TILDE, MINUS SIGN for FULLWIDTH HYPHEN-MINUS, EM DASH for HORIZONTAL BAR, the Latin-1
// cent, pound and not signs, DOUBLE VERTICAL LINE for PARALLEL TO) map to the same code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kobs {

class Cp932Table {
 public:
  // "〓" (GETA MARK), which stands for a character the set lacks.
  static constexpr uint16_t kReplacement = 0x81AC;
  static constexpr uint16_t kNone = 0xFFFF;

  // Built once, on first use.
  static const Cp932Table& get();

  // The code of a Unicode character: below 0x100 a one-byte code, else a two-byte one
  // (lead byte high); kNone when the set lacks it.
  uint16_t fromUnicode(char32_t c) const { return c < fromUnicode_.size() ? fromUnicode_[c] : kNone; }
  // The Unicode character of a one-byte code (below 0x100) or two-byte code; 0 when the
  // code is unassigned (code 0 itself is the NUL character).
  char32_t toUnicode(uint16_t code) const { return toUnicode_[code]; }

  // Appends the code's one or two bytes.
  static void append(uint16_t code, std::string* out) {
    if (code >= 0x100) out->push_back(static_cast<char>(code >> 8));
    out->push_back(static_cast<char>(code & 0xFF));
  }

 private:
  Cp932Table();
  std::vector<uint16_t> fromUnicode_;  // indexed by the characters of the Basic Multilingual Plane
  std::vector<char32_t> toUnicode_;    // indexed by code
};

}  // namespace kobs
