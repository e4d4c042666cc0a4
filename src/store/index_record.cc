// The index record's columns (wide layout in brackets): number 0-5, flag 6, date 7-14
// right-aligned, blank, author 16-23 [16-55], blank, response count 25-30 [57-62], blank,
// title 32-104 [64-136], CR LF.
#include "store/index_record.h"

#include <cstring>

#include "text/kept_string.h"
#include "text/record_fields.h"
#include "text/record_helpers.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// Writes index records into fixed columns and reads them back. The narrow and wide layouts differ
// only in the author's width, so each column behind the author is a fixed offset plus that width.
// The parsing functions take the layout from the caller, who must name the one the record was
// written with. They share their offsets with format(), so a moved column has to move in all of
// them.
constexpr int32_t kMaxSixDigits = 999999;
constexpr size_t kDateWidth = 8;
constexpr size_t kTitleWidth = 73;

// With 8 the response count starts at 17 + 8 = 25 and the title at 32; with 40 they start at 57
// and 64.
size_t authorWidth(bool wide) { return wide ? 40 : 8; }

}  // namespace

bool IndexRecord::format(bool wide, std::string* out) const {
  // Checked before the buffer is touched, so a refused record leaves the caller's old contents in
  // place.
  if (number < 0 || number > kMaxSixDigits || responseCount < 0 || responseCount > kMaxSixDigits) return false;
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
  putDigitsAt(r, static_cast<uint64_t>(number), 6);
  r[6] = flag;
  putRightAt(r + 7, date, kDateWidth);
  putLeftAt(r + 16, author, a);
  putDigitsAt(r + 17 + a, static_cast<uint64_t>(responseCount), 6);
  putLeftAt(r + 24 + a, title, kTitleWidth);
  r[97 + a] = '\r';
  r[98 + a] = '\n';
  return true;
}

// Leaves the response count and title at their defaults, so the result must not be written back as
// a whole record.
IndexRecord IndexRecord::parseHead(std::string_view record, bool wide) {
  IndexRecord r;
  r.number = static_cast<int32_t>(numberField(record, 0));
  r.flag = record.size() > 6 ? record[6] : ' ';
  r.date = textField(record, 7, kDateWidth);
  r.author = textField(record, 16, authorWidth(wide));
  return r;
}

void IndexRecord::assignKept(const IndexRecord& other) {
  if (&other == this) return;
  number = other.number;
  copyIntoKept(&date, other.date);
  copyIntoKept(&author, other.author);
  responseCount = other.responseCount;
  copyIntoKept(&title, other.title);
  flag = other.flag;
}

bool IndexRecord::setResponseCount(std::string& record, bool wide, int32_t count) {
  // The exact size is required because the six digits are written straight into the caller's
  // buffer; the other columns keep their bytes.
  if (record.size() != length(wide) || count < 0 || count > kMaxSixDigits) return false;
  putDigitsAt(record.data() + 17 + authorWidth(wide), static_cast<uint64_t>(count), 6);
  return true;
}

// The texts point into the record, which must outlive the view. On false some of them may already
// be set, so the view is not to be used.
bool IndexRecord::viewPlain(std::string_view record, bool wide, IndexRecordView* out) {
  const size_t a = authorWidth(wide);
  // The title must be there in full: 24 + 8 + 73 = 105 bytes, or 137 when wide. The line end may
  // be missing.
  if (record.size() < 24 + a + kTitleWidth) return false;
  auto field = [&](size_t offset, size_t width, std::string_view* text) {
    std::string_view raw = record.substr(offset, width);
    if (!isPrintableAscii(raw)) return false;
    size_t end = raw.size();
    while (end > 0 && raw[end - 1] == ' ') --end;
    *text = raw.substr(0, end);
    return true;
  };
  if (!field(7, kDateWidth, &out->date) || !field(16, a, &out->author) || !field(24 + a, kTitleWidth, &out->title)) {
    return false;
  }
  out->number = static_cast<int32_t>(numberField(record, 0));
  out->flag = record[6];
  out->responseCount = static_cast<int32_t>(numberField(record, 17 + a));
  return true;
}

IndexRecord IndexRecord::parse(std::string_view record, bool wide) {
  IndexRecord r;
  r.assignParsed(record, wide);
  return r;
}

// Sets all six fields, so a record reused in a loop keeps no number, flag or count from the one
// before.
void IndexRecord::assignParsed(std::string_view record, bool wide) {
  const size_t a = authorWidth(wide);
  number = static_cast<int32_t>(numberField(record, 0));
  flag = record.size() > 6 ? record[6] : ' ';
  assignTextField(&date, record, 7, kDateWidth);
  assignTextField(&author, record, 16, a);
  responseCount = static_cast<int32_t>(numberField(record, 17 + a));
  assignTextField(&title, record, 24 + a, kTitleWidth);
}

}  // namespace kobs
