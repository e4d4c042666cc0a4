// Conversion of EUC-JP, ISO-2022-JP and UTF-8 logs into code page 932.
//
// UTF-8 is read here; EUC-JP is decoded by the C library's converter ("EUC-JP-MS", which
// knows NEC row 13 and the IBM rows) into Unicode, and both go to code page 932 through
// its table. ISO-2022-JP is read here as well: its Kanji pairs are JIS X 0208 codes, which
// the arithmetic mapping turns into Shift-JIS directly (row 13 included), and katakana
// (ESC ( I, or SO and SI) become the half-width bytes.
#include "text/cp932_conversion.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/cp932_table.h"
#include "text/kanji.h"
#include "text/utf8_char.h"

namespace kobs {

namespace {

const iconv_t kNoDecoder = reinterpret_cast<iconv_t>(-1);

}  // namespace

Cp932Conversion::Cp932Conversion(LogEncoding from) : from_(from), table_(Cp932Table::get()) {
  if (from_ == LogEncoding::kEuc) {
    iconv_t cd = ::iconv_open("UCS-4LE", "EUC-JP-MS");
    if (cd != kNoDecoder) eucDecoder_ = cd;
  }
}

Cp932Conversion::~Cp932Conversion() {
  if (eucDecoder_ != nullptr) ::iconv_close(static_cast<iconv_t>(eucDecoder_));
}

void Cp932Conversion::convert(std::string_view in, std::string* out) {
  if (carry_.empty()) {
    size_t taken = convertSome(in, false, out);
    carry_.assign(in.substr(taken));
    return;
  }
  std::string joined = carry_ + std::string(in);
  size_t taken = convertSome(joined, false, out);
  carry_ = joined.substr(taken);
}

void Cp932Conversion::finish(std::string* out) {
  std::string rest;
  rest.swap(carry_);
  convertSome(rest, true, out);
}

size_t Cp932Conversion::convertSome(std::string_view in, bool final, std::string* out) {
  switch (from_) {
    case LogEncoding::kUtf8: return fromUtf8(in, final, out);
    case LogEncoding::kJis: return fromJis(in, final, out);
    case LogEncoding::kEuc: return fromEuc(in, final, out);
    default: out->append(in); return in.size();
  }
}

void Cp932Conversion::replace(std::string* out) {
  Cp932Table::append(Cp932Table::kReplacement, out);
  ++replaced_;
}

void Cp932Conversion::appendChar(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
    return;
  }
  uint16_t code = table_.fromUnicode(c);
  if (code == Cp932Table::kNone) {
    replace(out);
  } else {
    Cp932Table::append(code, out);
  }
}

size_t Cp932Conversion::fromUtf8(std::string_view in, bool final, std::string* out) {
  // The hot loop of a UTF-8 log: ASCII is copied byte by byte, the three-byte characters
  // of Japanese text are read on the spot, and the result gathers in a small buffer, so
  // that nothing is written twice or cleared first.
  const Cp932Table& table = table_;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  char buf[8192];
  constexpr size_t kRoom = sizeof buf - 8;  // a character never writes more than 2 bytes
  size_t used = 0;
  size_t i = 0;
  while (i < n) {
    if (used >= kRoom) {
      out->append(buf, used);
      used = 0;
    }
    unsigned char b = p[i];
    if (b < 0x80) {
      size_t end = std::min(n, i + (kRoom - used));
      do {
        buf[used++] = static_cast<char>(p[i++]);
      } while (i < end && p[i] < 0x80);
      continue;
    }
    char32_t c;
    size_t length;
    if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      c = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
      length = 3;
    } else {
      c = 0;
      length = readUtf8Char(in, i, &c);
      if (length == 0) {
        if (!final) break;
        length = n - i;  // cut at the very end: one replacement
      }
    }
    uint16_t code = c == 0 ? Cp932Table::kNone : table.fromUnicode(c);
    if (code == Cp932Table::kNone) {
      code = Cp932Table::kReplacement;
      ++replaced_;
    }
    if (code >= 0x100) buf[used++] = static_cast<char>(code >> 8);
    buf[used++] = static_cast<char>(code & 0xFF);
    i += length;
  }
  out->append(buf, used);
  return i;
}

int Cp932Conversion::jisEscape(std::string_view in, size_t i, JisSet* set) {
  auto at = [&](size_t k) -> int { return i + k < in.size() ? static_cast<unsigned char>(in[i + k]) : -1; };
  int a = at(1);
  if (a < 0) return -1;
  if (a == '(') {
    int b = at(2);
    if (b < 0) return -1;
    if (b == 'B' || b == 'J' || b == 'H') {
      *set = JisSet::kAscii;
      return 3;
    }
    if (b == 'I') {
      *set = JisSet::kKana;
      return 3;
    }
    return 0;
  }
  if (a == '$') {
    int b = at(2);
    if (b < 0) return -1;
    if (b == '@' || b == 'B') {
      *set = JisSet::kKanji;
      return 3;
    }
    if (b == 'A') {
      *set = JisSet::kForeign;
      return 3;
    }
    if (b == '(') {
      int c = at(3);
      if (c < 0) return -1;
      // JIS X 0213 plane 1 keeps the places of JIS X 0208; other sets are foreign here.
      *set = (c == 'O' || c == 'Q' || c == 'B' || c == '@') ? JisSet::kKanji : JisSet::kForeign;
      return 4;
    }
    return 0;
  }
  return 0;
}

size_t Cp932Conversion::fromJis(std::string_view in, bool final, std::string* out) {
  const Cp932Table& table = table_;
  size_t i = 0;
  while (i < in.size()) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (b == 0x1B) {
      JisSet set = jisSet_;
      int n = jisEscape(in, i, &set);
      if (n < 0 && !final) return i;
      if (n > 0) {
        jisSet_ = set;
        i += static_cast<size_t>(n);
        continue;
      }
      out->push_back(static_cast<char>(b));  // another escape sequence, a terminal's
      ++i;
      continue;
    }
    if (b == 0x0E || b == 0x0F) {
      shiftedOut_ = b == 0x0E;
      ++i;
      continue;
    }
    JisSet set = shiftedOut_ ? JisSet::kKana : jisSet_;
    bool graphic = b >= 0x21 && b <= 0x7E;
    if (b >= 0x80) {
      // Eight-bit katakana pass; nothing else of eight bits belongs here.
      if (b >= 0xA1 && b <= 0xDF) {
        out->push_back(static_cast<char>(b));
      } else {
        replace(out);
      }
      ++i;
    } else if (!graphic || set == JisSet::kAscii) {
      out->push_back(static_cast<char>(b));
      ++i;
    } else if (set == JisSet::kKana) {
      if (b <= 0x5F) {
        out->push_back(static_cast<char>(b + 0x80));
      } else {
        replace(out);
      }
      ++i;
    } else {
      if (i + 1 >= in.size()) {
        if (!final) return i;
        replace(out);
        ++i;
        continue;
      }
      unsigned char b2 = static_cast<unsigned char>(in[i + 1]);
      if (b2 < 0x21 || b2 > 0x7E) {
        replace(out);
        ++i;
        continue;
      }
      unsigned char s1, s2;
      jisPairToShiftJis(b, b2, &s1, &s2);
      uint16_t code = static_cast<uint16_t>(s1 << 8 | s2);
      if (set == JisSet::kKanji && table.toUnicode(code) != 0) {
        Cp932Table::append(code, out);
      } else {
        replace(out);
      }
      i += 2;
    }
  }
  return i;
}

size_t Cp932Conversion::fromEuc(std::string_view in, bool final, std::string* out) {
  if (eucDecoder_ == nullptr) {
    // No decoder in this C library: ASCII passes, every other character is lost to "〓".
    for (char ch : in) {
      if (static_cast<unsigned char>(ch) < 0x80) {
        out->push_back(ch);
      } else {
        replace(out);
      }
    }
    return in.size();
  }
  iconv_t cd = static_cast<iconv_t>(eucDecoder_);
  char* inp = const_cast<char*>(in.data());
  size_t left = in.size();
  unsigned char buf[4 * 4096];
  while (left > 0) {
    char* outp = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    size_t r = ::iconv(cd, &inp, &left, &outp, &outLeft);
    int error = r == static_cast<size_t>(-1) ? errno : 0;
    for (unsigned char* p = buf; p + 4 <= reinterpret_cast<unsigned char*>(outp); p += 4) {
      appendChar(static_cast<char32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24), out);
    }
    if (error == 0 || error == E2BIG) continue;
    if (error == EINVAL && !final) break;
    // A sequence that is no character, or one cut at the end: one "〓" for as many of its
    // bytes as could belong to one character. The count looks at the bytes only, never at
    // where the piece ends, so that pieces of any size read alike.
    auto second = [](unsigned char c) { return c >= 0xA1 && c <= 0xFE; };
    unsigned char b = static_cast<unsigned char>(*inp);
    size_t want = (b == 0x8F) ? 3 : (b == 0x8E || second(b)) ? 2 : 1;
    size_t skip = 1;
    while (skip < want && skip < left && second(static_cast<unsigned char>(inp[skip]))) ++skip;
    if (skip < want && skip == left && !final) break;  // the rest decides; it comes next
    replace(out);
    inp += skip;
    left -= skip;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return in.size() - left;
}

}  // namespace kobs
