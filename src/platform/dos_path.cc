// DOS path helpers: separator mapping that respects Shift-JIS, wildcard matching.
#include "platform/dos_path.h"

#include "platform/charset.h"

namespace kobs {

namespace {

// Every walk in this namespace that uses this test starts at the front of the string, since a
// trail byte can itself fall in the lead ranges and only its place after a lead byte tells them
// apart. Bytes 0xA0 to 0xDF lie between the two ranges and count as single. A lead byte that ends
// the string has no partner, so the callers treat it as single too.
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

// Scans forward although the last match is wanted: from the end, 0x5C could be a separator or a
// trail byte. For the two bytes 0x95 0x5C the answer is npos.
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
  // A look at the last byte alone would take the trail byte of 0x95 0x5C for a separator and leave
  // the directory and the file name run together.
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
      // On a mismatch the last '*' takes one more byte and matching resumes behind it. With "*ab"
      // on "aab", 'b' fails against the second 'a', so starN becomes 1 and the rest matches from
      // there.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so only stars may remain of the pattern: "a*" matches "a", "a?" does not.
  return p == pattern.size();
}

namespace {

bool isAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> hostNameForms(std::string_view name, bool utf8Host) {
  std::vector<std::string> forms;
  std::string utf8;
  if (isAscii(name) || !convertCp932ToUtf8(name, &utf8) || utf8 == name) {
    forms.emplace_back(name);
  } else if (utf8Host) {
    forms = {utf8, std::string(name)};
  } else {
    forms = {std::string(name), utf8};
  }
  return forms;
}

std::string programNameForm(std::string_view hostName, bool utf8Host) {
  std::string sjis;
  // When the conversion fails, whatever it left in sjis is ignored and the name keeps its own
  // bytes.
  if (utf8Host && !isAscii(hostName) && convertUtf8ToCp932(hostName, &sjis)) return sjis;
  return std::string(hostName);
}

std::string dosNameKey(std::string_view name) {
  std::string key(name);
  for (size_t i = 0; i < key.size(); ++i) {
    // Trail bytes may have the values of 'A' to 'Z'; lowering one would turn the character into
    // another, as 0x83 0x41 into 0x83 0x61.
    if (isLeadByte(static_cast<unsigned char>(key[i])) && i + 1 < key.size()) {
      ++i;
    } else {
      key[i] = asciiLower(key[i]);
    }
  }
  return key;
}

bool sameDosName(std::string_view a, std::string_view b) {
  // Compared in place: a directory search compares every entry.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Testing only a's byte is enough: a pair must be equal in both names, so the walk stays in
    // step with b's characters as well.
    if (isLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (asciiLower(a[i]) != asciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace kobs
