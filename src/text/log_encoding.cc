// Recognition of a log's character set.
#include "text/log_encoding.h"

#include <algorithm>
#include <climits>
#include <cstdint>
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

// What one character of a reading counts as.
enum class Kind : unsigned char { kInvalid, kJapanese, kForeign, kHalfWidth };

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

Kind kindOf(char32_t c) {
  if (c == 0) return Kind::kInvalid;
  if (c >= 0xFF61 && c <= 0xFF9F) return Kind::kHalfWidth;
  return isJapanese(c) ? Kind::kJapanese : Kind::kForeign;
}

// Where the next byte of 0x80 or above stands at or behind i (w.size() when none), eight
// bytes at a time: most of a log is ASCII.
size_t skipAscii(std::string_view w, size_t i) {
  const char* p = w.data();
  for (; i + 8 <= w.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080u) break;
  }
  while (i < w.size() && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

// Reads the window as `step` gives its characters: step reads one character at i and
// returns its length, with *kind what it counts as, or 0 when it is cut at the end. The
// reading stops once more than `bound` bytes are invalid: it has lost to a reading that
// has no more than that, whatever the rest of the window holds.
template <typename Step>
Fit readAs(std::string_view w, bool complete, Step step, long bound) {
  Fit fit;
  for (size_t i = 0; i < w.size() && fit.invalid <= bound;) {
    if (static_cast<unsigned char>(w[i]) < 0x80) {
      i = skipAscii(w, i + 1);
      continue;
    }
    Kind kind = Kind::kInvalid;
    size_t n = step(w, i, &kind);
    if (n == 0) {
      if (complete) fit.invalid += static_cast<long>(w.size() - i);
      break;
    }
    switch (kind) {
      case Kind::kInvalid: fit.invalid += static_cast<long>(n); break;
      case Kind::kForeign: ++fit.foreign; break;
      case Kind::kHalfWidth: ++fit.halfWidth; break;
      case Kind::kJapanese: break;
    }
    i += n;
  }
  return fit;
}

// The bytes as Shift-JIS sees them, by its code structure: the rows code page 932
// assigns (JIS X 0208, NEC row 13, the IBM rows), without its table, so that recognising a
// Shift-JIS log costs no converter at all. Tables rather than ranges: a log's every
// character is looked up here three ways.
enum SjisFirst : unsigned char { kSjisBad, kSjisKana, kSjisLead, kSjisUnassignedLead };

constexpr bool sjisRowAssigned(unsigned lead) {
  return (lead >= 0x81 && lead <= 0x84) || (lead >= 0x87 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA) ||
         lead == 0xED || lead == 0xEE || (lead >= 0xFA && lead <= 0xFC);
}

struct SjisTables {
  unsigned char first[256] = {};
  bool trail[256] = {};
  constexpr SjisTables() {
    for (unsigned b = 0x80; b < 256; ++b) {
      if (isSjisLeadByte(static_cast<unsigned char>(b))) {
        first[b] = sjisRowAssigned(b) ? kSjisLead : kSjisUnassignedLead;
      } else {
        first[b] = b >= 0xA1 && b <= 0xDF ? kSjisKana : kSjisBad;
      }
    }
    for (unsigned b = 0; b < 256; ++b) trail[b] = isSjisTrailByte(static_cast<unsigned char>(b));
  }
};
constexpr SjisTables kSjis;

size_t sjisStep(std::string_view w, size_t i, Kind* kind) {
  const unsigned char first = kSjis.first[static_cast<unsigned char>(w[i])];
  if (first == kSjisBad || first == kSjisKana) {
    *kind = first == kSjisKana ? Kind::kHalfWidth : Kind::kInvalid;
    return 1;
  }
  if (i + 1 >= w.size()) return 0;
  // A double-byte character counts as Japanese as far as fit goes.
  *kind = first == kSjisLead && kSjis.trail[static_cast<unsigned char>(w[i + 1])] ? Kind::kJapanese : Kind::kInvalid;
  return 2;
}

// EUC-JP pairs are JIS X 0208 codes with the high bit set; rows 9 to 12, 14, 15 and from
// 85 on are not assigned, except NEC row 13 and the IBM rows 89 to 92.
constexpr bool eucGraphic(unsigned x) { return x >= 0xA1 && x <= 0xFE; }

constexpr bool eucRowAssigned(unsigned lead) {
  int row = static_cast<int>(lead) - 0xA0;
  return row <= 8 || row == 13 || (row >= 16 && row <= 84) || (row >= 89 && row <= 92);
}

struct EucTables {
  bool graphic[256] = {};
  bool assigned[256] = {};
  constexpr EucTables() {
    for (unsigned b = 0; b < 256; ++b) {
      graphic[b] = eucGraphic(b);
      assigned[b] = eucGraphic(b) && eucRowAssigned(b);
    }
  }
};
constexpr EucTables kEuc;

size_t eucStep(std::string_view w, size_t i, Kind* kind) {
  unsigned char b = static_cast<unsigned char>(w[i]);
  size_t n = b == 0x8F ? 3 : 2;
  if (!kEuc.graphic[b] && b != 0x8E && b != 0x8F) {
    *kind = Kind::kInvalid;
    return 1;
  }
  if (i + n > w.size()) return 0;
  unsigned char b2 = static_cast<unsigned char>(w[i + 1]);
  if (!kEuc.graphic[b2]) {
    *kind = Kind::kInvalid;
    return 1;
  }
  if (b == 0x8E) {
    *kind = b2 <= 0xDF ? Kind::kHalfWidth : Kind::kInvalid;
    return 2;
  }
  if (b == 0x8F) {
    *kind = kEuc.graphic[static_cast<unsigned char>(w[i + 2])] ? Kind::kJapanese : Kind::kInvalid;  // JIS X 0212
    return 3;
  }
  *kind = kEuc.assigned[b] ? Kind::kJapanese : Kind::kInvalid;
  return 2;
}

size_t utf8Step(std::string_view w, size_t i, Kind* kind) {
  char32_t c = 0;
  size_t n = readUtf8Char(w, i, &c);
  *kind = kindOf(c);
  return n;
}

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
  // The first high byte, unless an escape that switches to Kanji or katakana comes first.
  const size_t high = skipAscii(text, 0);
  for (size_t from = 0; from < high;) {
    const void* hit = std::memchr(text.data() + from, 0x1B, high - from);
    if (!hit) break;
    const size_t i = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    if (i + 1 < text.size()) {
      char d = text[i + 1];
      if (d == '$' || (d == '(' && i + 2 < text.size() && text[i + 2] == 'I')) return i;
    }
    from = i + 1;
  }
  return high == text.size() ? std::string_view::npos : high;
}

LogEncoding recognizeEncoding(std::string_view window, bool complete) {
  // Seven bits throughout: only the escapes of ISO-2022-JP make it anything but ASCII.
  if (skipAscii(window, 0) == window.size()) return firstTelltale(window) == std::string_view::npos ? LogEncoding::kAuto : LogEncoding::kJis;

  struct Candidate {
    LogEncoding encoding;
    Fit fit;
  };
  // Shift-JIS first, the form most logs were kept in; each reading after it stops as soon
  // as it has lost. One that stopped has more invalid bytes than a reading read to the
  // end, so it is never the best, and the order of the ties stays as it was.
  // (The steps are passed as lambdas, which each reading calls directly.)
  const Fit sjis = readAs(window, complete, [](auto... a) { return sjisStep(a...); }, LONG_MAX);
  const Fit utf8 = readAs(window, complete, [](auto... a) { return utf8Step(a...); }, sjis.invalid);
  const Fit euc =
      readAs(window, complete, [](auto... a) { return eucStep(a...); }, std::min(sjis.invalid, utf8.invalid));
  Candidate candidates[] = {
      {LogEncoding::kUtf8, utf8},
      {LogEncoding::kSjis, sjis},
      {LogEncoding::kEuc, euc},
  };
  const Candidate* best = &candidates[0];
  for (const Candidate& c : candidates) {
    if (c.fit.key() < best->fit.key()) best = &c;
  }
  return best->encoding;
}

}  // namespace kobs
