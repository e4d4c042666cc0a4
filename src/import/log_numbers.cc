// Number reading for the screen parsers of the log import.
#include "import/log_numbers.h"

#include <limits>

namespace kobs {

int32_t numberAt(std::string_view line, size_t pos) {
  // The npos that nextDigit returns may be passed as `pos`: no loop is entered and the result is
  // 0.
  size_t i = pos;
  while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) {
    negative = line[i] == '-';
    ++i;
  }
  int64_t value = 0;
  // One above INT32_MAX, so "-2147483648" keeps its exact value, while the same digits unsigned
  // are lowered to 2147483647 below.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    value = value * 10 + (line[i] - '0');
    // Limiting after each digit keeps the next multiplication by ten far inside 64 bits.
    if (value > kLimit) value = kLimit;
    ++i;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

size_t nextDigit(std::string_view line, size_t pos) {
  for (size_t i = pos; i < line.size(); ++i) {
    if (line[i] >= '0' && line[i] <= '9') return i;
  }
  return std::string_view::npos;
}

}  // namespace kobs
