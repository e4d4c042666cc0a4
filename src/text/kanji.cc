// MIME encoded-word and JIS decoding. Both steps copy a Shift-JIS double-byte character
// whole, so that its trail byte (which may be '=' or ESC-free ASCII) is never taken for the
// start of an encoded word or an escape. Output is never longer than input.
#include "text/kanji.h"

#include "text/sjis.h"

namespace kobs {

namespace {

constexpr std::string_view kWordStart = "=?ISO-2022-JP?B?";
constexpr std::string_view kWordEnd = "?=";
// JIS X 0208 designations (start a stretch) and JIS X 0201 Roman / ASCII (end one).
constexpr std::string_view kJisStartOld = "\x1B$@";
constexpr std::string_view kJisStartNew = "\x1B$B";
constexpr std::string_view kJisEndRoman = "\x1B(J";
constexpr std::string_view kJisEndAscii = "\x1B(B";

std::string_view cText(std::string_view text) {
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

bool startsWithAt(std::string_view text, size_t i, std::string_view word) {
  return text.substr(i, word.size()) == word;
}

bool wordStartAt(std::string_view text, size_t i) {
  std::string_view s = text.substr(i, kWordStart.size());
  if (s.size() != kWordStart.size()) return false;
  for (size_t k = 0; k < s.size(); ++k) {
    unsigned char a = static_cast<unsigned char>(s[k]);
    unsigned char b = static_cast<unsigned char>(kWordStart[k]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

// Copies the character at i (two bytes for a Shift-JIS lead byte with a byte after it).
void copyCharacter(std::string_view text, size_t* i, std::string* out) {
  size_t take = (isSjisLeadByte(static_cast<unsigned char>(text[*i])) && *i + 1 < text.size()) ? 2 : 1;
  out->append(text.substr(*i, take));
  *i += take;
}

}  // namespace

int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 64;
}

int decodeBase64Group(std::string_view group, unsigned char out[3]) {
  int v[4] = {64, 64, 64, 64};
  for (size_t k = 0; k < 4 && k < group.size(); ++k) v[k] = base64Value(static_cast<unsigned char>(group[k]));
  out[0] = static_cast<unsigned char>(v[0] * 4 + (v[1] / 16) % 4);
  out[1] = static_cast<unsigned char>(v[1] * 16 + (v[2] / 4) % 16);
  out[2] = static_cast<unsigned char>(v[2] * 64 + v[3] % 64);
  if (v[1] == 64) return 0;
  if (v[2] == 64) return 1;
  if (v[3] == 64) return 2;
  return 3;
}

std::string decodeMimeWords(std::string_view input) {
  std::string_view text = cText(input);
  // Most lines hold no encoded word: they come back as they are.
  if (text.find("=?") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (wordStartAt(text, i)) {
      i += kWordStart.size();
      for (;;) {
        if (startsWithAt(text, i, kWordEnd)) {
          i += kWordEnd.size();
          break;
        }
        std::string_view group = text.substr(i, 4);
        unsigned char bytes[3];
        int n = decodeBase64Group(group, bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
        i += group.size();
        if (i >= text.size()) return out;
      }
    } else {
      copyCharacter(text, &i, &out);
    }
  }
  return out;
}

void jisPairToShiftJis(unsigned char j1, unsigned char j2, unsigned char* s1, unsigned char* s2) {
  *s1 = static_cast<unsigned char>((j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0));
  if (j1 % 2 == 1) {
    *s2 = static_cast<unsigned char>(j2 < 0x60 ? j2 + 0x1F : j2 + 0x20);
  } else {
    *s2 = static_cast<unsigned char>(j2 + 0x7E);
  }
}

std::string jisToShiftJis(std::string_view input) {
  std::string_view text = cText(input);
  if (text.find('\x1B') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!startsWithAt(text, i, kJisStartOld) && !startsWithAt(text, i, kJisStartNew)) {
      copyCharacter(text, &i, &out);
      continue;
    }
    i += 3;
    while (i < text.size()) {
      if (startsWithAt(text, i, kJisEndRoman) || startsWithAt(text, i, kJisEndAscii)) {
        i += 3;
        break;
      }
      unsigned char j1 = static_cast<unsigned char>(text[i]);
      unsigned char j2 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      // A pair needs both bytes in the JIS range; a lone byte before a line end or an
      // escape is copied as it is, so that the line end survives.
      if (j1 >= 0x21 && j1 <= 0x7E && j2 >= 0x21 && j2 <= 0x7E) {
        unsigned char s[2];
        jisPairToShiftJis(j1, j2, &s[0], &s[1]);
        out.append(reinterpret_cast<const char*>(s), 2);
        i += 2;
      } else {
        out.push_back(static_cast<char>(j1));
        i += 1;
      }
    }
  }
  return out;
}

}  // namespace kobs
