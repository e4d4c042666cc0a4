// Recognition of a log's character set.
#include "text/log_encoding.h"

#include <cstring>
#include <tuple>

#include "text/sjis.h"
#include "text/utf8_char.h"

namespace kobs {

namespace {

// How well one reading of the window fits Japanese text.
struct Fit {
  long invalid = 0;   // bytes that are no character, or codes the set does not assign
  long foreign = 0;   // characters seldom met in Japanese text
  long halfWidth = 0; // half-width katakana
  auto key() const { return std::tie(invalid, foreign, halfWidth); }
};

bool isJapanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, hiragana, katakana
         (c >= 0x4E00 && c <= 0x9FFF) ||  // Kanji
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility Kanji (IBM extensions)
         (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE5) ||  // full-width forms
         (c >= 0x2010 && c <= 0x2312) ||  // punctuation, letterlike symbols, arrows, mathematics
         (c >= 0x2460 && c <= 0x27BF) ||  // circled numbers, box drawing, shapes, symbols
         (c >= 0x3200 && c <= 0x33FF) ||  // enclosed and squared words (NEC row 13)
         (c >= 0x0391 && c <= 0x03C9) || (c >= 0x0401 && c <= 0x0451) ||  // Greek, Cyrillic
         c == 0x00A7 || c == 0x00A8 || c == 0x00B0 || c == 0x00B1 || c == 0x00B4 || c == 0x00B6 ||
         c == 0x00D7 || c == 0x00F7;  // the Latin-1 signs of JIS X 0208
}

bool isHalfWidthKana(char32_t c) { return c >= 0xFF61 && c <= 0xFF9F; }

void count(char32_t c, Fit* fit) {
  if (c < 0x80) return;
  if (isHalfWidthKana(c)) {
    ++fit->halfWidth;
  } else if (!isJapanese(c)) {
    ++fit->foreign;
  }
}

// Reads the window as `step` gives its characters: step reads one character at i and
// returns its length, with *c its character (0: invalid) or 0 when it is cut at the end.
template <typename Step>
Fit readAs(std::string_view w, bool complete, Step step) {
  Fit fit;
  size_t i = 0;
  while (i < w.size()) {
    unsigned char b = static_cast<unsigned char>(w[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    char32_t c = 0;
    size_t n = step(w, i, &c);
    if (n == 0) {
      if (complete) fit.invalid += static_cast<long>(w.size() - i);
      break;
    }
    if (c == 0) {
      fit.invalid += static_cast<long>(n);
    } else {
      count(c, &fit);
    }
    i += n;
  }
  return fit;
}

// Shift-JIS by its code structure: the rows code page 932 assigns (JIS X 0208, NEC row
// 13, the IBM rows), without its table, so that recognising a Shift-JIS log costs no
// converter at all.
bool sjisRowAssigned(unsigned char lead) {
  return (lead >= 0x81 && lead <= 0x84) || (lead >= 0x87 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA) ||
         lead == 0xED || lead == 0xEE || (lead >= 0xFA && lead <= 0xFC);
}

size_t sjisStep(std::string_view w, size_t i, char32_t* c) {
  unsigned char b = static_cast<unsigned char>(w[i]);
  if (!isSjisLeadByte(b)) {
    *c = (b >= 0xA1 && b <= 0xDF) ? 0xFF61 + (b - 0xA1) : 0;
    return 1;
  }
  if (i + 1 >= w.size()) return 0;
  unsigned char t = static_cast<unsigned char>(w[i + 1]);
  *c = sjisRowAssigned(b) && isSjisTrailByte(t) ? 0x4E00 : 0;  // a character as far as fit goes
  return 2;
}

// EUC-JP pairs are JIS X 0208 codes with the high bit set; rows 9 to 12, 14, 15 and from
// 85 on are not assigned, except NEC row 13 and the IBM rows 89 to 92.
size_t eucStep(std::string_view w, size_t i, char32_t* c) {
  auto graphic = [](unsigned char x) { return x >= 0xA1 && x <= 0xFE; };
  unsigned char b = static_cast<unsigned char>(w[i]);
  size_t n = b == 0x8F ? 3 : 2;
  if (!graphic(b) && b != 0x8E && b != 0x8F) {
    *c = 0;
    return 1;
  }
  if (i + n > w.size()) return 0;
  unsigned char b2 = static_cast<unsigned char>(w[i + 1]);
  if (!graphic(b2)) {
    *c = 0;
    return 1;
  }
  if (b == 0x8E) {
    *c = b2 <= 0xDF ? 0xFF61 + (b2 - 0xA1) : 0;
    return 2;
  }
  if (b == 0x8F) {
    *c = graphic(static_cast<unsigned char>(w[i + 2])) ? 0x4E00 : 0;  // JIS X 0212
    return 3;
  }
  int row = b - 0xA0;
  bool assigned = row <= 8 || row == 13 || (row >= 16 && row <= 84) || (row >= 89 && row <= 92);
  *c = assigned ? 0x4E00 : 0;
  return 2;
}

size_t utf8Step(std::string_view w, size_t i, char32_t* c) { return readUtf8Char(w, i, c); }

bool equalsIgnoringCase(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

bool parseLogEncoding(std::string_view value, LogEncoding* encoding) {
  static constexpr std::pair<const char*, LogEncoding> kNames[] = {
      {"auto", LogEncoding::kAuto}, {"sjis", LogEncoding::kSjis}, {"euc", LogEncoding::kEuc},
      {"jis", LogEncoding::kJis},   {"utf8", LogEncoding::kUtf8},
  };
  for (auto [name, e] : kNames) {
    if (equalsIgnoringCase(value, name)) {
      *encoding = e;
      return true;
    }
  }
  return false;
}

size_t firstTelltale(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) return i;
    if (b == 0x1B && i + 1 < text.size()) {
      char d = text[i + 1];
      if (d == '$' || (d == '(' && i + 2 < text.size() && text[i + 2] == 'I')) return i;
    }
  }
  return std::string_view::npos;
}

LogEncoding recognizeEncoding(std::string_view window, bool complete) {
  bool high = false;
  for (char ch : window) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      high = true;
      break;
    }
  }
  // Seven bits throughout: only the escapes of ISO-2022-JP make it anything but ASCII.
  if (!high) return firstTelltale(window) == std::string_view::npos ? LogEncoding::kAuto : LogEncoding::kJis;

  struct Candidate {
    LogEncoding encoding;
    Fit fit;
  };
  Candidate candidates[] = {
      {LogEncoding::kUtf8, readAs(window, complete, utf8Step)},
      {LogEncoding::kSjis, readAs(window, complete, sjisStep)},
      {LogEncoding::kEuc, readAs(window, complete, eucStep)},
  };
  const Candidate* best = &candidates[0];
  for (const Candidate& c : candidates) {
    if (c.fit.key() < best->fit.key()) best = &c;
  }
  return best->encoding;
}

}  // namespace kobs
