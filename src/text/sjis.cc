// Shift-JIS byte classification, line trimming and field padding.
#include "text/sjis.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/kept_string.h"

namespace kobs {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

uint64_t wordAt(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

}  // namespace

int sjisByteType(std::string_view text, long p) {
  if (p < 0) return kSjisIllegal;
  int previous = kSjisSingle;  // "none": anything but a lead byte
  for (long i = 0; i <= p; ++i) {
    if (static_cast<size_t>(i) >= text.size() || text[i] == '\0') return kSjisIllegal;
    unsigned char c = static_cast<unsigned char>(text[i]);
    int type;
    if (previous == kSjisLead) {
      type = isSjisTrailByte(c) ? kSjisTrail : kSjisIllegal;
    } else {
      type = isSjisLeadByte(c) ? kSjisLead : kSjisSingle;
    }
    if (i == p) return type;
    previous = type;
  }
  return kSjisIllegal;
}

bool isPrintableAscii(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t w = wordAt(text.data() + i);
    if ((w & kHighs) != 0) return false;
    // With each byte's high bit set, taking 0x20 from it clears that bit just for the bytes
    // below 0x20, and never borrows from the next byte.
    if ((((w | kHighs) - kOnes * 0x20) & kHighs) != kHighs) return false;
  }
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x80) return false;
  }
  return true;
}

namespace {

// Eight bytes at a time: the high bit of each byte that is so, and no other. Every byte is
// taken apart from its high bit, so that no sum carries into the next byte.
//  - above the blank (0x21 and up);
uint64_t bytesAboveBlank(uint64_t word) { return (((word & ~kHighs) + kOnes * 0x5F) | word) & kHighs; }
//  - a control byte but tab, or a zero byte.
uint64_t controlBytes(uint64_t word) {
  const uint64_t below = ~(((word & ~kHighs) + kOnes * 0x60) | word) & kHighs;
  const uint64_t t = word ^ (kOnes * '\t');
  const uint64_t tabs = ~(((t & ~kHighs) + ~kHighs) | t) & kHighs;
  return below & ~tabs;
}

// Whether the text holds a byte from 0x80 up (a part of a double-byte character, say).
bool holdsHighByte(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if ((wordAt(p + i) & kHighs) != 0) return true;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return true;
  }
  return false;
}

bool isControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }

// Whether the text holds a byte that trimLine replaces or that ends the text (a control
// byte but tab, or a zero byte). Every line of a log is tested: sixteen bytes a step where
// the processor has the instructions for it (any x86-64 has), otherwise eight. The last
// step overlaps the one before rather than going byte by byte.
bool holdsControlByte(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    auto controlIn = [&](size_t at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, highestControl), v);  // v <= 0x1F
      return _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(v, tab), control)) != 0;
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      if (controlIn(i)) return true;
    }
    return i < n && controlIn(n - 16);
  }
#endif
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      if (controlBytes(wordAt(p + i)) != 0) return true;
    }
    return i < n && controlBytes(wordAt(p + n - 8)) != 0;
  }
  for (size_t i = 0; i < n; ++i) {
    if (isControlByte(p[i])) return true;
  }
  return false;
}

// Whether the byte at k (in the lead range) is a lead byte, as sjisByteType would find it
// scanning from the start. A byte outside the lead range always ends a character (it is a
// single byte, a trail byte or an illegal one), and every byte of the lead range is also a
// valid trail byte, so from the last byte outside the range on the bytes alternate lead,
// trail, lead...: k is a lead byte exactly when an even number of lead-range bytes stand
// right before it. (The text holds no zero byte here.)
bool isLeadAt(std::string_view text, size_t k) {
  size_t run = 0;
  while (run < k && isSjisLeadByte(static_cast<unsigned char>(text[k - run - 1]))) ++run;
  return run % 2 == 0;
}

// Replaces the control bytes but tab (and `keep`) by '_'. Most lines hold none: eight
// bytes at a time are tested, and only a word that holds one is looked at byte by byte.
void replaceControlBytes(std::string& text, char keep) {
  char* p = text.data();
  const size_t n = text.size();
  auto fix = [keep](char& c) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != keep) c = '_';
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (controlBytes(wordAt(p + i)) == 0) continue;
    for (size_t j = i; j < i + 8; ++j) fix(p[j]);
  }
  for (; i < n; ++i) fix(p[i]);
}

// Which of a word's eight bytes, as they stand in memory, is the last one marked by its
// high bit in `marks` (not 0): on a little-endian machine the highest set bit, on a
// big-endian one the lowest.
size_t lastMarkedByte(uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(63 - std::countl_zero(marks)) / 8;
  } else {
    return 7 - static_cast<size_t>(std::countr_zero(marks)) / 8;
  }
}

// Just behind the text's last byte above the blank; 0 when it has none. Eight bytes a
// step from the end: the blanks that pad a record's field pass at once, and the last byte
// above the blank is found in its word without a step per byte.
size_t endAboveBlank(std::string_view text) {
  size_t end = text.size();
  for (; end >= 8; end -= 8) {
    const uint64_t above = bytesAboveBlank(wordAt(text.data() + end - 8));
    if (above != 0) return end - 8 + lastMarkedByte(above) + 1;
  }
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return end;
}

// Where trimLine cuts a text that holds no zero byte: behind its last byte above the blank,
// or before that byte when it is a lead byte left without its trail byte.
size_t trimmedEnd(std::string_view text) {
  size_t end = endAboveBlank(text);
  if (end > 0 && isSjisLeadByte(static_cast<unsigned char>(text[end - 1])) && isLeadAt(text, end - 1)) --end;
  return end;
}

std::string_view beforeZero(std::string_view text) {
  if (text.empty()) return text;
  const void* nul = std::memchr(text.data(), '\0', text.size());
  return nul ? text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data())) : text;
}

}  // namespace

std::string_view trimmedView(std::string_view text) {
  text = beforeZero(text);
  return text.substr(0, trimmedEnd(text));
}

bool trimmedAsView(std::string_view text, std::string_view* out) {
  // Cut where a text without zero bytes would be cut. When nothing before that place is a
  // control byte or a zero byte, the bytes behind it are blanks, control or zero bytes and
  // maybe one lone lead byte, and a zero byte among them changes nothing: that is the
  // trimmed text, and nothing in it is replaced.
  const std::string_view kept = text.substr(0, trimmedEnd(text));
  if (holdsControlByte(kept)) return false;
  *out = kept;
  return true;
}

size_t trimLine(std::string& text) {
  std::string_view kept;
  if (trimmedAsView(text, &kept)) {
    text.resize(kept.size());
    return text.size();
  }
  text.resize(trimmedView(text).size());
  replaceControlBytes(text, '\t');
  return text.size();
}

std::string trimmed(std::string_view text) {
  std::string s;
  assignTrimmed(&s, text);
  return s;
}

void assignTrimmed(std::string* out, std::string_view text) {
  std::string_view kept;
  if (trimmedAsView(text, &kept)) {
    copyIntoKept(out, kept);
    return;
  }
  text = trimmedView(text);
  out->assign(text.data(), text.size());
  replaceControlBytes(*out, '\t');
}

void assignTrimmedKeeping(std::string* out, std::string_view text, char keep) {
  text = trimmedView(text);
  out->assign(text.data(), text.size());
  replaceControlBytes(*out, keep);
}

void padToWidth(std::string& text, char fill, size_t width) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  text.resize(width, fill);
}

std::string_view cutToCharacters(std::string_view text, size_t width) {
  // A text without bytes from 0x80 up holds no double-byte character: cut anywhere.
  const std::string_view cut = cutToWidth(text, width);
  if (!holdsHighByte(cut)) return cut;
  size_t end = 0;
  while (end < text.size()) {
    size_t next = end + (isSjisLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1);
    if (next > width || next > text.size()) break;
    end = next;
  }
  return text.substr(0, end);
}

bool isDateText(std::string_view text) {
  if (text.size() != 8) return false;
  for (size_t i = 0; i < 8; ++i) {
    char c = text[i];
    if (i == 2 || i == 5) {
      if (c != '/') return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

bool isExpiryDate(std::string_view text) {
  if (!isDateText(text)) return false;
  if (text == "00/00/00") return true;
  const int month = (text[3] - '0') * 10 + (text[4] - '0');
  const int day = (text[6] - '0') * 10 + (text[7] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace kobs
