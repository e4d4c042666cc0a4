// Field writers of the fixed-length text records.
#include "text/record_fields.h"

#include <cstdio>

#include "text/sjis.h"

namespace kobs {

void putLeft(std::string& out, std::string_view text, size_t width) {
  std::string field(cutToWidth(text, width));
  padToWidth(field, ' ', width);
  out += field;
}

void putRight(std::string& out, std::string_view text, size_t width) {
  std::string_view cut = cutToWidth(text, width);
  out.append(width - cut.size(), ' ');
  out += cut;
}

void putNumber(std::string& out, int64_t value, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
  out += buf;
}

void putPadded(std::string& out, std::string_view text, size_t width) {
  out += text;
  out.append(width - text.size(), ' ');
}

}  // namespace kobs
