// DOS path helpers: separator mapping that respects Shift-JIS, wildcard matching.
#include "platform/dos_path.h"

namespace kobs {

namespace {

bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string dosToHostSeparators(std::string_view dosPath) {
  std::string out(dosPath);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (isLeadByte(c) && i + 1 < out.size()) {
      ++i;  // the trail byte stays as it is, even 0x5C
    } else if (c == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

size_t lastPathSeparator(std::string_view path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (isLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      last = i;
    }
  }
  return last;
}

std::string withTrailingSeparator(std::string_view directory) {
  std::string out(directory);
  if (!out.empty() && lastPathSeparator(out) != out.size() - 1) out += '\\';
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

std::string lowerAsciiCase(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative match with one backtrack point for the last '*': linear in practice and
  // never recursive, so a long pattern cannot exhaust the stack.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kobs
