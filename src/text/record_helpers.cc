// Field readers, sorted insertion and DOS-style append position for record files.
#include "text/record_helpers.h"

#include <cstring>
#include <vector>

#include "text/kept_string.h"
#include "text/sjis.h"

namespace kobs {

std::string textField(std::string_view record, size_t offset, size_t width) {
  std::string text;
  assignTextField(&text, record, offset, width);
  return text;
}

void assignTextField(std::string* out, std::string_view record, size_t offset, size_t width) {
  if (offset >= record.size()) {
    out->clear();
    return;
  }
  const std::string_view field = record.substr(offset, width);
  // A field of printable ASCII, as nearly all are, loses only its trailing blanks.
  if (isPrintableAscii(field)) {
    size_t end = field.size();
    while (end > 0 && field[end - 1] == ' ') --end;
    copyIntoKept(out, field.substr(0, end));
    return;
  }
  assignTrimmed(out, field);
}

namespace {

// A record as a C string would see it: the bytes up to the first zero byte.
std::string_view recordText(std::string_view record) { return record.substr(0, record.find('\0')); }

}  // namespace

void insertLastRecord(std::string& records, size_t length) {
  if (length == 0 || records.size() < length) return;
  const size_t count = records.size() / length;
  const std::string last = records.substr((count - 1) * length, length);
  size_t place = count - 1;
  while (place > 0 && recordText(last) < recordText(std::string_view(records).substr((place - 1) * length, length))) {
    --place;
  }
  if (place == count - 1) return;
  records.erase((count - 1) * length, length);
  records.insert(place * length, last);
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
