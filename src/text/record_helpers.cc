// Field readers, sorted insertion and DOS-style append position for record files.
#include "text/record_helpers.h"

#include <cstring>
#include <vector>

#include "text/sjis.h"

namespace kobs {

std::string textField(std::string_view record, size_t offset, size_t width) {
  if (offset >= record.size()) return std::string();
  std::string_view field = record.substr(offset, width);
  // Such a field has no zero byte, no control byte and no double-byte character: trimming
  // it only takes off its trailing blanks.
  if (isPrintableAscii(field)) {
    size_t end = field.size();
    while (end > 0 && field[end - 1] == ' ') --end;
    return std::string(field.substr(0, end));
  }
  return trimmed(field);
}

namespace {

// Reads record i as a C string would see it: the bytes up to the first zero byte.
std::string readRecordText(File& file, int64_t i, size_t length) {
  std::string r(length, '\0');
  size_t got = 0;
  if (!file.readAt(static_cast<uint64_t>(i) * length, r.data(), length, &got)) got = 0;
  r.resize(got);
  size_t nul = r.find('\0');
  if (nul != std::string::npos) r.resize(nul);
  return r;
}

size_t writeRecordText(File& file, int64_t i, const std::string& r) {
  return file.writeAt(static_cast<uint64_t>(i) * r.size(), r.data(), r.size()) ? r.size() : 0;
}

}  // namespace

size_t insertLastRecord(File& file, int64_t count, size_t length) {
  if (count <= 0 || length == 0) return 0;
  std::string n = readRecordText(file, count - 1, length);
  for (int64_t i = count - 2; i >= 0; --i) {
    std::string r = readRecordText(file, i, length);
    if (n >= r) {
      std::string out = n;
      out.resize(length, '\0');
      uint64_t at = static_cast<uint64_t>(i + 1) * length;
      return file.writeAt(at, out.data(), length) ? length : 0;
    }
    r.resize(length, '\0');
    writeRecordText(file, i + 1, r);
  }
  n.resize(length, '\0');
  return file.writeAt(0, n.data(), length) ? length : 0;
}

uint64_t seekAppend(File& file) {
  uint64_t length = 0;
  if (!file.size(&length) || length == 0) return 0;
  char last = 0;
  size_t got = 0;
  if (file.readAt(length - 1, &last, 1, &got) && got == 1 && last == 0x1A) return length - 1;
  return length;
}

}  // namespace kobs
