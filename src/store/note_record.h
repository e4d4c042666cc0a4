// One article of a board's note file (n.kob): basenote number, response number, date, time,
// author, handle, size and offset of the text in r.kob; 82 bytes, or 114 in the wide layout
// of a mailbox board. The numbers lead the record zero-padded, so comparing whole records
// byte by byte orders them by basenote and response number; a number that does not fit its
// columns is refused by the writer, never written as a longer record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kobs {

// A stored note record's sort key, read without its texts.
struct NoteKey {
  int32_t basenote = 0;
  int32_t response = 0;
};

struct NoteRecord {
  static constexpr size_t kLength = 82;
  static constexpr size_t kWideLength = 114;
  static size_t length(bool wide) { return wide ? kWideLength : kLength; }

  int32_t basenote = 0;  // basenote number
  int32_t response = 0;  // 0 for the basenote itself
  std::string date;      // yy/mm/dd
  std::string time;      // hh:mm
  std::string author;    // at most 40 characters (8 in the ordinary layout)
  std::string handle;    // at most 18 characters
  int64_t size = 0;      // bytes of the text in r.kob (10 digits)
  int64_t offset = 0;    // position of the text in r.kob (12 digits)

  // Formats the record into *out (exactly length(wide) bytes). False, and *out untouched,
  // when a number does not fit: basenote or response outside 0 to 999999, size outside
  // 0 to 9999999999, offset outside 0 to 999999999999. Texts are cut to their columns.
  bool format(bool wide, std::string* out) const;
  static NoteRecord parse(std::string_view record, bool wide);
  // parse() into *this, whose texts keep their buffers (the import reads the records it
  // compares with into the same object). The record must not lie in this one's texts.
  void assignParsed(std::string_view record, bool wide);
  // The numbers alone, read as parse() reads them, the texts left empty: for a pass over
  // every record of a board that needs the texts of few of them.
  static NoteRecord parseNumbers(std::string_view record, bool wide);
  // The basenote and response numbers alone (the record's sort key), as parse() reads them:
  // for the probes of a search (no record with its strings made).
  static NoteKey parseKey(std::string_view record);
  // The date alone, as parse() reads it.
  static std::string parseDate(std::string_view record);
  // True when parse() gives both records the same fields but perhaps the offset: the same
  // article stored twice. Cheap for records whose numbers differ and for records alike
  // byte for byte up to the offset.
  static bool sameButOffset(std::string_view a, std::string_view b, bool wide);
  // Rewrites the size and offset fields of a stored record in place, every other byte left
  // as it was (the rebuild moves texts without touching what identifies an article). False,
  // and the record untouched, when it is not of the layout's length or a value does not fit.
  static bool setTextPlace(std::string& record, bool wide, int64_t size, int64_t offset);

  // *this = other, every text copied into the buffer this record keeps (the import makes
  // the note record of every article it stores so).
  void assignKept(const NoteRecord& other);

  bool operator==(const NoteRecord&) const = default;
};

}  // namespace kobs
