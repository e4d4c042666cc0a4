// The columns of the reader's list rows: Shift-JIS texts cut into fixed columns without
// leaving half a double-byte character behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kobs {

// Longest header line the pager reads, without its CR LF.
inline constexpr size_t kHeaderLineBytes = 97;

// The text left-aligned in `width` bytes: cut before a double-byte character that would not
// fit whole, TABs shown as blanks, then blank-filled ("%-*.*s" without the split character).
void putColumn(std::string& out, std::string_view text, size_t width);

// Makes the text appended to `out` from `start` on one body line: cut (before a
// double-byte character that would not fit whole) or blank-filled to 79 bytes, then CR LF.
void endBodyLine(std::string& out, size_t start);

// A header line's text cut to the kHeaderLineBytes the pager reads, before a double-byte
// character that would not fit whole.
std::string_view headerText(std::string_view text);

}  // namespace kobs
