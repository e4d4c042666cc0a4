// Helpers for the fixed-length text record files of the store and the user file:
// reading fields by column, keeping a file sorted after an append, appending past a
// final Ctrl-Z. Record formats themselves live with their record types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace kobs {

// The decimal value at the start of a field: leading digits only, 0 when there are none.
// Stops at maxDigits digits so that a damaged field cannot overflow. Inline, as the passes
// over whole record files read several numbers of every record.
inline int64_t leadingNumber(std::string_view field, size_t maxDigits = 18) {
  int64_t value = 0;
  for (size_t i = 0; i < field.size() && i < maxDigits; ++i) {
    char c = field[i];
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A text field of a record: the bytes from offset for width bytes (fewer when the record is
// shorter), trimmed with trimLine.
std::string textField(std::string_view record, size_t offset, size_t width);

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
