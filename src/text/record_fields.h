// Writers for the fields of the fixed-length text records of the store and the user file:
// a text left- or right-aligned in blanks, a zero-padded number. Each record type keeps its
// own layout (which field, how wide, in which order); these only fill one field, and every
// writer appends exactly `width` bytes, so that a record's columns never shift.
#pragma once

#include <cstdint>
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

// The same fields written in place, into a record that has been blank-filled to its length
// first: `at` is the field's first column. The record types that are written for every
// article lay themselves out this way, without an append per field.
void putLeftAt(char* at, std::string_view text, size_t width);
void putRightAt(char* at, std::string_view text, size_t width);
// Exactly `width` digits with leading zeros, for a value below 10^width (the record types
// refuse wider values before they format).
void putDigitsAt(char* at, uint64_t value, size_t width);

}  // namespace kobs
