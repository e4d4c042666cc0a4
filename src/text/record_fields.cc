// Field writers of the fixed-length text records.
#include "text/record_fields.h"

#include <cstdio>
#include <cstring>

#include "text/sjis.h"

namespace kobs {

namespace {

// The bytes of a left-aligned field: cut to the width, ending at a first zero byte.
std::string_view leftField(std::string_view text, size_t width) {
  std::string_view field = cutToWidth(text, width);
  size_t nul = field.find('\0');
  return nul == std::string_view::npos ? field : field.substr(0, nul);
}

// Most fields of the records written for every article are a few bytes (dates, times,
// IDs): up to sixteen bytes are moved in two fixed-size steps that may overlap, without a
// call.
constexpr size_t kSmall = 16;

void copySmall(char* to, const char* from, size_t n) {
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

// Whether a word holds a zero byte (exact: no borrow reaches a byte that is not zero).
bool wordHoldsZero(uint64_t w) {
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  return (~(((w & ~kHighs) + ~kHighs) | w) & kHighs) != 0;
}

uint64_t wordAt(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Whether the first n bytes (n at most 16) hold a zero byte: in two words that may overlap,
// as copySmall moves them.
bool smallHoldsZero(const char* p, size_t n) {
  if (n >= 8) return wordHoldsZero(wordAt(p)) || wordHoldsZero(wordAt(p + n - 8));
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') return true;
  }
  return false;
}

}  // namespace

void putLeft(std::string& out, std::string_view text, size_t width) {
  std::string_view field = leftField(text, width);
  out += field;
  out.append(width - field.size(), ' ');
}

void putRight(std::string& out, std::string_view text, size_t width) {
  std::string_view cut = cutToWidth(text, width);
  out.append(width - cut.size(), ' ');
  out += cut;
}

void putLeftAt(char* at, std::string_view text, size_t width) {
  const std::string_view cut = cutToWidth(text, width);
  if (cut.size() <= kSmall && !smallHoldsZero(cut.data(), cut.size())) {
    copySmall(at, cut.data(), cut.size());
    return;
  }
  std::string_view field = leftField(text, width);
  if (!field.empty()) std::memcpy(at, field.data(), field.size());
}

void putRightAt(char* at, std::string_view text, size_t width) {
  std::string_view cut = cutToWidth(text, width);
  if (cut.size() <= kSmall) {
    copySmall(at + (width - cut.size()), cut.data(), cut.size());
  } else {
    std::memcpy(at + (width - cut.size()), cut.data(), cut.size());
  }
}

void putDigitsAt(char* at, uint64_t value, size_t width) {
  // Two digits a step, as far as the value goes, then the zeros before it. The import
  // writes six numbers for every article it stores, most of them small in wide fields.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  size_t i = width;
  for (; i >= 2 && value >= 10; i -= 2) {
    const size_t pair = static_cast<size_t>(value % 100) * 2;
    value /= 100;
    at[i - 2] = kPairs[pair];
    at[i - 1] = kPairs[pair + 1];
  }
  if (i == 0) return;
  at[--i] = static_cast<char>('0' + value % 10);
  if (i <= kSmall) {
    copySmall(at, "0000000000000000", i);
  } else {
    std::memset(at, '0', i);
  }
}

void putNumber(std::string& out, int64_t value, int width) {
  char buf[64];
  if (value < 0) {  // refused by every record; written as printf would, all the same
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    out += buf;
    return;
  }
  // The digits from the last on; the import writes a record for nearly every article.
  char* end = buf + sizeof buf;
  char* p = end;
  uint64_t v = static_cast<uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  size_t digits = static_cast<size_t>(end - p);
  if (width > 0 && digits < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - digits, '0');
  out.append(p, digits);
}

void putPadded(std::string& out, std::string_view text, size_t width) {
  out += text;
  out.append(width - text.size(), ' ');
}

}  // namespace kobs
