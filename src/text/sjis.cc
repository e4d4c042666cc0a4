// Shift-JIS byte classification, line trimming and field padding.
#include "text/sjis.h"

#include <cstring>

namespace kobs {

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

size_t trimLine(std::string& text) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  long k = static_cast<long>(text.size()) - 1;
  while (k >= 0 && static_cast<unsigned char>(text[k]) <= 0x20) --k;
  long cut = k + 1;
  // Only a byte in the lead range can be a lead byte: the scan from the start is needed
  // for those alone.
  if (k >= 0 && isSjisLeadByte(static_cast<unsigned char>(text[k])) && sjisByteType(text, k) == kSjisLead) cut = k;
  text.resize(static_cast<size_t>(cut));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = '_';
  }
  return text.size();
}

std::string trimmed(std::string_view text) {
  std::string s(text);
  trimLine(s);
  return s;
}

void padToWidth(std::string& text, char fill, size_t width) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  text.resize(width, fill);
}

std::string_view cutToWidth(std::string_view text, size_t width) {
  return text.substr(0, std::min(width, text.size()));
}

std::string_view cutToCharacters(std::string_view text, size_t width) {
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

}  // namespace kobs
