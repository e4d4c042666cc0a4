// Number reading as the service's screens are parsed: the decimal value at a position of a
// line, with leading white space and one sign allowed, reading up to the first non-digit.
// A position beyond the line reads 0, and very long digit runs saturate instead of
// overflowing, so that no log line can make a reader misbehave.
#pragma once

#include <cstdint>
#include <string_view>

namespace kobs {

// The value at `pos`, limited to the 32-bit range.
int32_t numberAt(std::string_view line, size_t pos);

// The position of the first decimal digit at or after `pos`; npos when there is none.
size_t nextDigit(std::string_view line, size_t pos);

}  // namespace kobs
