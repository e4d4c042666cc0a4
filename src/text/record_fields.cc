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

void fields::putLeftFieldAt(char* at, std::string_view text, size_t width) {
  std::string_view field = leftField(text, width);
  if (!field.empty()) std::memcpy(at, field.data(), field.size());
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
