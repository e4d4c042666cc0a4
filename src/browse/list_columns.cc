// Cutting list columns.
#include "browse/list_columns.h"

#include <algorithm>

#include "pager/view_file.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// The length of the longest start of the text that fits `width` bytes without cutting a
// double-byte character in two.
size_t fittingLength(std::string_view text, size_t width) {
  if (isPrintableAscii(text.substr(0, width))) return std::min(text.size(), width);
  size_t i = 0;
  while (i < text.size() && i < width) {
    size_t n = isSjisLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + n > width || i + n > text.size()) break;
    i += n;
  }
  return i;
}

}  // namespace

void putColumn(std::string& out, std::string_view text, size_t width) {
  size_t n = std::min(text.size(), width);
  // Most columns are plain ASCII: copied as they stand.
  if (isPrintableAscii(text.substr(0, n))) {
    out.append(text.substr(0, n));
    out.append(width - n, ' ');
    return;
  }
  n = fittingLength(text, width);
  size_t start = out.size();
  out.append(text.substr(0, n));
  for (size_t i = start; i < out.size(); ++i) {
    if (out[i] == '\t') out[i] = ' ';
  }
  out.append(width - n, ' ');
}

void endBodyLine(std::string& out, size_t start) {
  const size_t width = static_cast<size_t>(kBodyLineBytes);
  if (out.size() - start != width) {
    std::string row = out.substr(start);
    out.resize(start);
    putColumn(out, row, width);
  }
  out += "\r\n";
}

std::string_view headerText(std::string_view text) { return text.substr(0, fittingLength(text, kHeaderLineBytes)); }

}  // namespace kobs
