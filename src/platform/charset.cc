// CP932 <-> UTF-8 streams for the terminal (see charset.h).
#include "platform/charset.h"

#include <cerrno>

#include "text/sjis.h"

namespace kobs {

namespace {

// Runs iconv over in; on success appends the result. Returns the number of input bytes
// consumed before the first error, and the errno of that error in *error (0: all done).
size_t runIconv(iconv_t cd, std::string_view in, std::string* out, int* error) {
  *error = 0;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *error = EILSEQ;
    return 0;
  }
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[1024];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out->append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      *error = errno;
      break;
    }
  }
  return in.size() - srcLeft;
}

// The length of the UTF-8 character that the byte starts; 0 for a byte that starts none.
size_t utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// The code point of the one UTF-8 character in s.
char32_t codePoint(const std::string& s) {
  if (s.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t length = utf8Length(c);
  if (length <= 1 || length > s.size()) return c;
  char32_t point = c & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return point;
}

}  // namespace

// The bytes of this write behind the ones the write before left over (the start of a
// character it cut). Most writes carry nothing and are read where they lie; only then is
// a copy made, into *joined. The carried bytes are taken.
static std::string_view joinCarried(std::string& carry, std::string_view text, std::string* joined) {
  if (carry.empty()) return text;
  joined->reserve(carry.size() + text.size());
  joined->append(carry).append(text);
  carry.clear();
  return *joined;
}

Cp932ToUtf8::Cp932ToUtf8() : cd_(::iconv_open("UTF-8", "CP932")) {}
Cp932ToUtf8::~Cp932ToUtf8() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd_);
}

void Cp932ToUtf8::convert(std::string_view text, std::string* out) {
  std::string joined;
  std::string_view input = joinCarried(carry_, text, &joined);
  size_t i = 0;
  while (i < input.size()) {
    unsigned char c = static_cast<unsigned char>(input[i]);
    if (c < 0x80) {
      // ASCII and control bytes, escape sequences among them, as they are.
      size_t end = i;
      while (end < input.size() && static_cast<unsigned char>(input[end]) < 0x80) ++end;
      out->append(input, i, end - i);
      i = end;
      continue;
    }
    size_t length = 1;
    if (isSjisLeadByte(c)) {
      if (i + 1 == input.size()) {
        carry_.assign(1, input[i]);  // its trail byte comes with the next write
        break;
      }
      if (isSjisTrailByte(static_cast<unsigned char>(input[i + 1]))) length = 2;
    }
    std::string utf8;
    int error = 0;
    runIconv(cd_, input.substr(i, length), &utf8, &error);
    if (error != 0) {
      ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      out->push_back('?');
      i += 1;  // a byte no CP932 character starts with; what follows is read afresh
      continue;
    }
    out->append(utf8);
    // A double-byte character takes two columns. Those that become a character below
    // U+3000 (Greek, Cyrillic, box drawing, most symbols) or one of the private use area
    // (the user-defined characters) are narrow on the terminals of today; a blank after
    // them keeps the 80-column layout.
    if (length == 2) {
      char32_t point = codePoint(utf8);
      if (point < 0x3000 || (point >= 0xE000 && point <= 0xF8FF)) out->push_back(' ');
    }
    i += length;
  }
}

Utf8ToCp932::Utf8ToCp932() : cd_(::iconv_open("CP932", "UTF-8")) {}
Utf8ToCp932::~Utf8ToCp932() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd_);
}

void Utf8ToCp932::convert(std::string_view text, std::string* out) {
  std::string joined;
  std::string_view input = joinCarried(carry_, text, &joined);
  std::string_view rest = input;
  while (!rest.empty()) {
    int error = 0;
    size_t done = runIconv(cd_, rest, out, &error);
    rest = rest.substr(done);
    if (error == 0) break;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    size_t length = utf8Length(static_cast<unsigned char>(rest[0]));
    if (error == EINVAL && length > rest.size()) {
      carry_.assign(rest);  // the rest of the character is still on its way
      break;
    }
    // A character CP932 lacks goes as a whole; a stray byte goes alone.
    size_t skip = length == 0 ? 1 : length;
    for (size_t i = 1; i < skip && i < rest.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(rest[i]);
      if (c < 0x80 || c > 0xBF) {
        skip = i;
        break;
      }
    }
    rest = rest.substr(skip < rest.size() ? skip : rest.size());
  }
}

namespace {

bool convertWhole(const char* to, const char* from, std::string_view text, std::string* out) {
  out->clear();
  // Each call has its converter of its own, so that threads never share one.
  iconv_t cd = ::iconv_open(to, from);
  int error = 0;
  size_t done = runIconv(cd, text, out, &error);
  if (error == 0) {
    // Ends a stateful output (none here, but the call is cheap).
    char buffer[16];
    char* dst = buffer;
    size_t left = sizeof buffer;
    if (::iconv(cd, nullptr, nullptr, &dst, &left) == static_cast<size_t>(-1)) error = errno;
    out->append(buffer, static_cast<size_t>(dst - buffer));
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
  return error == 0 && done == text.size();
}

}  // namespace

bool convertCp932ToUtf8(std::string_view text, std::string* out) { return convertWhole("UTF-8", "CP932", text, out); }
bool convertUtf8ToCp932(std::string_view text, std::string* out) { return convertWhole("CP932", "UTF-8", text, out); }

}  // namespace kobs
