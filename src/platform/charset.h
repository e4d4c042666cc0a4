// Conversion between the program's Shift-JIS (CP932) texts and a UTF-8 terminal, through
// glibc's iconv. Both converters are streams: a character split across two calls (the
// lead byte of a double-byte character at the end of one write, a UTF-8 sequence split
// across two reads) is carried and completed by the next call.
//
// Must stay true: ASCII bytes, control bytes and escape sequences pass through unchanged;
// nothing is ever held back but the incomplete tail of one character.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace kobs {

// Screen output: CP932 in, UTF-8 out. A byte that starts no CP932 character shows as '?'.
class Cp932ToUtf8 {
 public:
  Cp932ToUtf8();
  ~Cp932ToUtf8();
  Cp932ToUtf8(const Cp932ToUtf8&) = delete;
  Cp932ToUtf8& operator=(const Cp932ToUtf8&) = delete;

  // Appends the UTF-8 form of text (after anything carried) to out.
  void convert(std::string_view text, std::string* out);
  // True while a lead byte waits for its trail byte.
  bool carrying() const { return !carry_.empty(); }

 private:
  iconv_t cd_;
  std::string carry_;
};

// Keyboard input: UTF-8 in, CP932 out. A character that CP932 lacks, and a byte that is no
// part of a UTF-8 character, are dropped.
class Utf8ToCp932 {
 public:
  Utf8ToCp932();
  ~Utf8ToCp932();
  Utf8ToCp932(const Utf8ToCp932&) = delete;
  Utf8ToCp932& operator=(const Utf8ToCp932&) = delete;

  void convert(std::string_view text, std::string* out);
  // Forgets an incomplete sequence (at the end of input).
  void reset() { carry_.clear(); }

 private:
  iconv_t cd_;
  std::string carry_;
};

// Whole-text conversions for names (file names, command-line arguments): true when every
// byte of text belongs to a character that converts, with the result in *out; false, and
// *out unspecified, when any does not. Nothing is dropped or replaced. Thread-safe.
bool convertCp932ToUtf8(std::string_view text, std::string* out);
bool convertUtf8ToCp932(std::string_view text, std::string* out);

}  // namespace kobs
