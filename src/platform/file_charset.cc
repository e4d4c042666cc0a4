// Text conversion for files handed to an editor (see file_charset.h).
#include "platform/file_charset.h"

#include <iconv.h>

#include <cerrno>

#include "text/sjis.h"

namespace kobs {

namespace {

// One iconv descriptor for the life of a conversion.
class Converter {
 public:
  // If iconv_open fails, cd_ holds the value that ok() tests for: convert then returns false for
  // each character and the destructor closes nothing.
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts one character's bytes; false when it has no form in the target set.
  bool convert(std::string_view in, std::string* out) {
    if (!ok()) return false;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    // Room for one character in either encoding; a result that did not fit would make iconv fail,
    // and convert with it.
    char buffer[16];
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
    // Bytes left over count as failure. Nothing has been appended to out by then, so the caller
    // can put its replacement there.
    if (r == static_cast<size_t>(-1) || srcLeft != 0) return false;
    out->append(buffer, static_cast<size_t>(dst - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

// Answers 0 for a byte that cannot start a multi-byte character: continuation bytes, 0xC0 and 0xC1
// (which would only begin overlong forms) and 0xF5 upwards.
size_t utf8SequenceLength(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

Utf8Text convertToUtf8Text(std::string_view sjis) {
  Utf8Text result;
  // Drops one 0x1A at the very end, the DOS end-of-file mark; one elsewhere is kept as an ordinary
  // byte.
  if (!sjis.empty() && sjis.back() == 0x1A) sjis.remove_suffix(1);
  Converter toUtf8("UTF-8", "CP932");
  Converter back("CP932", "UTF-8");
  std::string& out = result.text;
  out.reserve(sjis.size() + sjis.size() / 2);
  for (size_t i = 0; i < sjis.size();) {
    unsigned char c = static_cast<unsigned char>(sjis[i]);
    if (c == '\r') {
      out.push_back('\n');
      i += (i + 1 < sjis.size() && sjis[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // A lead byte without a valid trail byte is taken alone, so the byte after it is still read as
    // a character of its own.
    size_t length = (isSjisLeadByte(c) && i + 1 < sjis.size() &&
                     isSjisTrailByte(static_cast<unsigned char>(sjis[i + 1])))
                        ? 2
                        : 1;
    std::string_view character = sjis.substr(i, length);
    std::string utf8;
    if (toUtf8.convert(character, &utf8)) {
      std::string again;
      // CP932 has more than one code for some characters. Such a character converts well but may
      // come back as another code, so the text is right and yet not lossless.
      if (!back.convert(utf8, &again) || again != character) result.lossless = false;
      out += utf8;
    } else {
      result.lossless = false;
      out.push_back('?');
    }
    i += length;
  }
  return result;
}

SjisText convertToSjisText(std::string_view utf8, std::string_view replacement) {
  SjisText result;
  Converter toSjis("CP932", "UTF-8");
  std::string& out = result.text;
  out.reserve(utf8.size() + utf8.size() / 8);
  int32_t line = 1;
  auto lose = [&]() {
    out.append(replacement);
    // line only grows, so comparing with the last entry is enough to list each line once, in
    // ascending order.
    if (result.lostLines.empty() || result.lostLines.back() != line) result.lostLines.push_back(line);
  };
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
      // Drops the CR because the LF after it writes both bytes: "a\r\nb" and "a\nb" both become
      // "a\r\nb". A CR without LF passes through as ASCII.
      ++i;
      continue;
    }
    if (c == '\n') {
      out += "\r\n";
      ++line;
      ++i;
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t length = utf8SequenceLength(c);
    // The length is checked first, so the loop below never reads past the end of a cut-off
    // character.
    bool whole = length > 0 && i + length <= utf8.size();
    for (size_t k = 1; whole && k < length; ++k) {
      whole = isContinuation(static_cast<unsigned char>(utf8[i + k]));
    }
    if (!whole) {
      // A byte that is no part of a UTF-8 character: lost like a character without form.
      lose();
      // Skips the broken character's remaining continuation bytes too, so that it costs one
      // replacement. For 0xE3 0x81 'A', both bytes are lost as one and 'A' is kept.
      ++i;
      while (i < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[i]))) ++i;
      continue;
    }
    // The replacement goes into the output unconverted, so the caller must pass it in Shift-JIS.
    if (!toSjis.convert(utf8.substr(i, length), &out)) lose();
    i += length;
  }
  return result;
}

}  // namespace kobs
