// Helpers for the fixed-length text record files of the store and the user file:
// reading fields by column, keeping a file sorted after an append, appending past a
// final Ctrl-Z. Record formats themselves live with their record types.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace kobs {

// The value of the leading digits of eight bytes as they stand in memory, and how many
// there are (*digits, 0 to 8), without a step per byte. Only for a little-endian machine.
inline uint64_t leadingDigitsOfWord(const char* p, size_t* digits) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  uint64_t word;
  std::memcpy(&word, p, 8);
  // Each byte less '0' ('0' to '9' give 0 to 9, exactly those bytes below 10).
  const uint64_t x = word ^ (kOnes * '0');
  const uint64_t isDigit = ~(((x & ~kHighs) + kOnes * 0x76) | x) & kHighs;
  const uint64_t notDigit = ~isDigit & kHighs;
  const size_t n = notDigit == 0 ? 8 : static_cast<size_t>(std::countr_zero(notDigit)) / 8;
  *digits = n;
  if (n == 0) return 0;
  // The n digits moved up to the top bytes: the bytes below them read as leading zeros.
  uint64_t v = x << (8 * (8 - n));
  // Pairs, then fours, then all eight, the first byte the most significant digit.
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// The decimal value at the start of a field: leading digits only, 0 when there are none.
// Stops at maxDigits digits so that a damaged field cannot overflow. Inline, as the passes
// over whole record files read several numbers of every record; the numbers of a record
// (six zero-padded digits and a blank, mostly) are read eight bytes at once.
inline int64_t leadingNumber(std::string_view field, size_t maxDigits = 18) {
  const size_t n = field.size() < maxDigits ? field.size() : maxDigits;
  size_t i = 0;
  int64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8) {
      size_t digits = 0;
      value = static_cast<int64_t>(leadingDigitsOfWord(field.data(), &digits));
      if (digits < 8) return value;
      i = 8;
    }
  }
  for (; i < n; ++i) {
    const unsigned digit = static_cast<unsigned char>(field[i]) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  return value;
}

// A text field of a record: the bytes from offset for width bytes (fewer when the record is
// shorter), trimmed with trimLine.
std::string textField(std::string_view record, size_t offset, size_t width);
// The same into *out, whose buffer is kept (a record read into the same object again and
// again). The record must not lie in *out.
void assignTextField(std::string* out, std::string_view record, size_t offset, size_t width);

// The decimal number at offset in a record, read up to the first non-digit.
inline int64_t numberField(std::string_view record, size_t offset) {
  return offset < record.size() ? leadingNumber(record.substr(offset)) : 0;
}

// The records before the last one are in ascending order (as C strings: up to a first zero
// byte) and the last one has just been appended: moves it to its place, behind any equal
// record, shifting larger records up one place. The text holds whole records of `length`.
void insertLastRecord(std::string& records, size_t length);

// The position at which an append to the text file belongs: the file's length, or one less
// when the file ends in Ctrl-Z (0x1A), the MS-DOS end-of-file mark, so that it is overwritten.
uint64_t seekAppend(File& file);

}  // namespace kobs
