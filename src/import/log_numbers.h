// Number reading as the service's screens are parsed: the decimal value at a position of a
// line, with leading white space and one sign allowed, reading up to the first non-digit.
// A position beyond the line reads 0, and very long digit runs saturate instead of
// overflowing, so that no log line can make a reader misbehave.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

namespace kobs {

// The value at `pos`, limited to the 32-bit range. Inline: the header lines of every
// article are read for half a dozen numbers.
inline int32_t numberAt(std::string_view line, size_t pos) {
  const char* p = line.data();
  const size_t n = line.size();
  size_t i = pos;
  bool negative = false;
  // Mostly the number stands right at the position; else blanks and a sign come first.
  if (i < n && static_cast<unsigned char>(p[i]) - unsigned{'0'} > 9) {
    while (i < n && (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r'))) ++i;
    if (i < n && (p[i] == '-' || p[i] == '+')) {
      negative = p[i] == '-';
      ++i;
    }
  }
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  int64_t value = 0;
  for (; i < n; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// numberAt for the numbers of a date or a time, which nearly always have one or two digits
// and no blank or sign before them: those are read at once, anything else the long way.
inline int32_t shortNumberAt(std::string_view line, size_t pos) {
  if (pos + 2 < line.size()) {
    const char* p = line.data() + pos;
    const unsigned d0 = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    const unsigned d1 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    if (d0 <= 9 && d1 > 9) return static_cast<int32_t>(d0);
    if (d0 <= 9 && static_cast<unsigned char>(p[2]) - unsigned{'0'} > 9) return static_cast<int32_t>(d0 * 10 + d1);
  }
  return numberAt(line, pos);
}

// The position of the first decimal digit at or after `pos`; npos when there is none.
inline size_t nextDigit(std::string_view line, size_t pos) {
  for (size_t i = pos; i < line.size(); ++i) {
    if (line[i] >= '0' && line[i] <= '9') return i;
  }
  return std::string_view::npos;
}

}  // namespace kobs
