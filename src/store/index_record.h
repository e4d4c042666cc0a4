// One basenote of a board's index file (i.kob): number, flag, date, author, response count,
// title; 107 bytes, or 139 in the wide layout of a mailbox board (40-character authors).
// Records compare as byte strings, which orders them by basenote number because the number
// leads the record zero-padded to six digits: the writer therefore refuses a number that
// does not fit its six columns instead of writing a record of the wrong length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/record_helpers.h"

namespace kobs {

// The fields of a stored index record as views into its bytes, without copies: for passes
// that show every basenote of a board.
struct IndexRecordView {
  int32_t number = 0;
  char flag = ' ';
  std::string_view date;
  std::string_view author;
  int32_t responseCount = 0;
  std::string_view title;
};

// The two numbers of a stored index record, read without its texts.
struct IndexCounts {
  int32_t number = 0;
  int32_t responseCount = 0;
};

struct IndexRecord {
  static constexpr size_t kLength = 107;
  static constexpr size_t kWideLength = 139;
  static size_t length(bool wide) { return wide ? kWideLength : kLength; }

  int32_t number = 0;         // basenote number
  std::string date;           // yy/mm/dd
  std::string author;         // at most 40 characters (8 in the ordinary layout)
  int32_t responseCount = 0;  // highest response number known
  std::string title;          // at most 73 characters
  char flag = ' ';            // blank open, '%' closed, '@' author write only

  // Formats the record into *out (exactly length(wide) bytes). False, and *out untouched,
  // when the number or the response count lies outside 0 to 999999. Texts are cut to their
  // columns.
  bool format(bool wide, std::string* out) const;
  static IndexRecord parse(std::string_view record, bool wide);
  // parse() into *this, whose texts keep their buffers. The record must not lie in this
  // one's texts.
  void assignParsed(std::string_view record, bool wide);
  // The number, flag, date and author, read as parse() reads them, the title (the bulk of
  // the record) left empty.
  static IndexRecord parseHead(std::string_view record, bool wide);
  // The number and the response count alone, as parse() reads them: for passes over every
  // basenote of a board and the probes of a search (no record with its strings made).
  // Inline, so that a caller that needs one of the two reads only that one.
  static IndexCounts parseCounts(std::string_view record, bool wide) {
    return {static_cast<int32_t>(numberField(record, 0)), static_cast<int32_t>(numberField(record, 17 + (wide ? 40 : 8)))};
  }
  // The fields as parse() reads them, when every text field is plain printable ASCII (then
  // reading one back only takes off its trailing blanks); false otherwise, and parse() is
  // needed.
  static bool viewPlain(std::string_view record, bool wide, IndexRecordView* out);
  // Rewrites the response count field of a stored record in place, every other byte left
  // as it was. False, and the record untouched, when it is not of the layout's length or
  // the count does not fit.
  static bool setResponseCount(std::string& record, bool wide, int32_t count);

  // *this = other, every text copied into the buffer this record keeps (the import makes
  // the index record of every basenote it stores so).
  void assignKept(const IndexRecord& other);

  bool operator==(const IndexRecord&) const = default;
};

}  // namespace kobs
