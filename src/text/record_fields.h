// Writers for the fields of the fixed-length text records of the store and the user file:
// a text left- or right-aligned in blanks, a zero-padded number. Each record type keeps its
// own layout (which field, how wide, in which order); these only fill one field, and every
// writer appends exactly `width` bytes, so that a record's columns never shift.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kobs {

// The text cut to `width` bytes and ending at its first zero byte, then blank-filled to
// `width` bytes: "%-*.*s" as a C string would see it.
void putLeft(std::string& out, std::string_view text, size_t width);

// The text cut to `width` bytes, with blanks before it up to `width` bytes: "%*.*s".
void putRight(std::string& out, std::string_view text, size_t width);

// The value as `width` digits with leading zeros: "%0*lld". A value that needs more digits
// is written whole; the record types refuse such values before they format.
void putNumber(std::string& out, int64_t value, int width);

// The text as it is, blank-filled to `width` bytes. For fields whose record has already
// checked that the text fits (text.size() <= width).
void putPadded(std::string& out, std::string_view text, size_t width);

// The helpers of the in-place writers below.
namespace fields {

constexpr size_t kSmall = 16;

// Up to kSmall bytes moved without a call.
inline void copySmall(char* to, const char* from, size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

inline uint64_t wordAt(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline uint32_t halfWordAt(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Whether a word holds a zero byte (exact: no carry reaches another byte).
template <typename Word>
bool wordHoldsZero(Word w) {
  constexpr Word kHighs = static_cast<Word>(0x8080808080808080ULL);
  return (~(((w & ~kHighs) + ~kHighs) | w) & kHighs) != 0;
}

// Whether the first n bytes (n at most kSmall) hold a zero byte: in two words that may
// overlap, as copySmall moves them.
inline bool smallHoldsZero(const char* p, size_t n) {
  if (n >= 8) return wordHoldsZero(wordAt(p)) || wordHoldsZero(wordAt(p + n - 8));
  if (n >= 4) return wordHoldsZero(halfWordAt(p)) || wordHoldsZero(halfWordAt(p + n - 4));
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') return true;
  }
  return false;
}

// putLeftAt for a field that is long or holds a zero byte.
void putLeftFieldAt(char* at, std::string_view text, size_t width);

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace fields

// The same fields written in place, into a record that has been blank-filled to its length
// first: `at` is the field's first column. The record types that are written for every
// article lay themselves out this way, without an append per field. Inline, so that each
// call knows its field's width: most fields are a few bytes (dates, times, IDs, numbers)
// and are moved in two fixed-size steps that may overlap.
inline void putLeftAt(char* at, std::string_view text, size_t width) {
  const size_t n = text.size() < width ? text.size() : width;  // cutToWidth
  if (n <= fields::kSmall && !fields::smallHoldsZero(text.data(), n)) {
    fields::copySmall(at, text.data(), n);
    return;
  }
  fields::putLeftFieldAt(at, text, width);
}

inline void putRightAt(char* at, std::string_view text, size_t width) {
  const size_t n = text.size() < width ? text.size() : width;  // cutToWidth
  if (n <= fields::kSmall) {
    fields::copySmall(at + (width - n), text.data(), n);
  } else {
    std::memcpy(at + (width - n), text.data(), n);
  }
}

// Exactly `width` digits with leading zeros, for a value below 10^width (the record types
// refuse wider values before they format).
inline void putDigitsAt(char* at, uint64_t value, size_t width) {
  // Two digits a step, as far as the value goes, then the zeros before it. The import
  // writes six numbers for every article it stores, most of them small in wide fields.
  size_t i = width;
  for (; i >= 2 && value >= 10; i -= 2) {
    const size_t pair = static_cast<size_t>(value % 100) * 2;
    value /= 100;
    at[i - 2] = fields::kDigitPairs[pair];
    at[i - 1] = fields::kDigitPairs[pair + 1];
  }
  if (i == 0) return;
  at[--i] = static_cast<char>('0' + value % 10);
  if (i <= fields::kSmall) {
    fields::copySmall(at, "0000000000000000", i);
  } else {
    std::memset(at, '0', i);
  }
}

}  // namespace kobs
