// The note record's columns (wide layout in brackets): basenote 0-5, blank, response 7-12,
// blank, date 14-21 right-aligned, blank, time 23-27 right-aligned, blank, author 29-36
// [29-68], blank, handle 38-55 [70-87], blank, size 57-66 [89-98], blank, offset 68-79
// [100-111], CR LF.
#include "store/note_record.h"

#include <cstring>

#include "text/kept_string.h"
#include "text/record_fields.h"
#include "text/record_helpers.h"

namespace kobs {

namespace {

constexpr int64_t kMaxSixDigits = 999999;
constexpr int64_t kMaxSize = 9999999999LL;
constexpr int64_t kMaxOffset = 999999999999LL;
constexpr size_t kHandleWidth = 18;

size_t authorWidth(bool wide) { return wide ? 40 : 8; }

bool within(int64_t v, int64_t max) { return v >= 0 && v <= max; }

}  // namespace

bool NoteRecord::format(bool wide, std::string* out) const {
  if (!within(basenote, kMaxSixDigits) || !within(response, kMaxSixDigits) || !within(size, kMaxSize) ||
      !within(offset, kMaxOffset)) {
    return false;
  }
  const size_t a = authorWidth(wide);
  // Blank-filled in one fixed-size store per layout (the buffer is the caller's, kept from
  // record to record).
  out->resize(length(wide));
  char* r = out->data();
  if (wide) {
    std::memset(r, ' ', kWideLength);
  } else {
    std::memset(r, ' ', kLength);
  }
  putDigitsAt(r, static_cast<uint64_t>(basenote), 6);
  putDigitsAt(r + 7, static_cast<uint64_t>(response), 6);
  putRightAt(r + 14, date, 8);
  putRightAt(r + 23, time, 5);
  putLeftAt(r + 29, author, a);
  putLeftAt(r + 30 + a, handle, kHandleWidth);
  putDigitsAt(r + 49 + a, static_cast<uint64_t>(size), 10);
  putDigitsAt(r + 60 + a, static_cast<uint64_t>(offset), 12);
  r[72 + a] = '\r';
  r[73 + a] = '\n';
  return true;
}

void NoteRecord::assignKept(const NoteRecord& other) {
  if (&other == this) return;
  basenote = other.basenote;
  response = other.response;
  copyIntoKept(&date, other.date);
  copyIntoKept(&time, other.time);
  copyIntoKept(&author, other.author);
  copyIntoKept(&handle, other.handle);
  size = other.size;
  offset = other.offset;
}

NoteRecord NoteRecord::parse(std::string_view record, bool wide) {
  NoteRecord r;
  r.assignParsed(record, wide);
  return r;
}

void NoteRecord::assignParsed(std::string_view record, bool wide) {
  const size_t a = authorWidth(wide);
  const NoteRecord numbers = parseNumbers(record, wide);
  basenote = numbers.basenote;
  response = numbers.response;
  size = numbers.size;
  offset = numbers.offset;
  assignTextField(&date, record, 14, 8);
  assignTextField(&time, record, 23, 5);
  assignTextField(&author, record, 29, a);
  assignTextField(&handle, record, 30 + a, kHandleWidth);
}

NoteRecord NoteRecord::parseNumbers(std::string_view record, bool wide) {
  size_t a = authorWidth(wide);
  NoteRecord r;
  r.basenote = static_cast<int32_t>(numberField(record, 0));
  r.response = static_cast<int32_t>(numberField(record, 7));
  r.size = numberField(record, 49 + a);
  r.offset = numberField(record, 60 + a);
  return r;
}

NoteKey NoteRecord::parseKey(std::string_view record) {
  return {static_cast<int32_t>(numberField(record, 0)), static_cast<int32_t>(numberField(record, 7))};
}

std::string NoteRecord::parseDate(std::string_view record) { return textField(record, 14, 8); }

bool NoteRecord::sameButOffset(std::string_view a, std::string_view b, bool wide) {
  // Every field but the offset is read from the bytes before it; the size runs on into the
  // offset only when the blank that ends its columns holds a digit.
  const size_t offsetAt = 60 + authorWidth(wide);
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (a.size() >= offsetAt && a.substr(0, offsetAt) == b.substr(0, offsetAt) && !isDigit(a[offsetAt - 1])) {
    return true;
  }
  // Two different articles of a board, as a rule: their response or basenote numbers differ.
  auto number = [](std::string_view r, size_t at) { return static_cast<int32_t>(numberField(r, at)); };
  if (number(a, 7) != number(b, 7) || number(a, 0) != number(b, 0)) return false;
  // Bytes that differ may still read alike (blanks, control bytes, leading zeros).
  NoteRecord x = parse(a, wide);
  NoteRecord y = parse(b, wide);
  x.offset = y.offset;
  return x == y;
}

bool NoteRecord::setTextPlace(std::string& record, bool wide, int64_t size, int64_t offset) {
  if (record.size() != length(wide) || !within(size, kMaxSize) || !within(offset, kMaxOffset)) return false;
  size_t a = authorWidth(wide);
  putDigitsAt(record.data() + 49 + a, static_cast<uint64_t>(size), 10);
  putDigitsAt(record.data() + 60 + a, static_cast<uint64_t>(offset), 12);
  return true;
}

}  // namespace kobs
