// One board of the catalogue notefile.kob: an 82-byte text record of board name (35),
// blank, title (35), blank, file name (7), kind, CR LF. The record formats and parses
// itself; nobody else counts its columns. A formatted record is always exactly 82 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kobs {

struct CatalogRecord {
  static constexpr size_t kLength = 82;
  static constexpr size_t kNameWidth = 35;
  static constexpr size_t kTitleWidth = 35;
  static constexpr size_t kFileNameWidth = 7;

  std::string fileName;    // at most 7 characters
  std::string boardName;   // at most 35 characters
  std::string boardTitle;  // at most 35 characters
  char kind = ' ';         // blank: ordinary board; '*': mailbox or announcement board

  // The 82-byte record. Texts longer than their columns are cut to them, so the record
  // keeps its length whatever the fields hold.
  std::string format() const;
  // Reads a record by its columns; the texts are trimmed, the kind is byte 79 as it stands.
  // A short record gives the fields it holds.
  static CatalogRecord parse(std::string_view record);

  // Mailbox boards carry wide index and note records.
  bool isMailbox() const;

  // *this = other, every text copied into the buffer this record keeps (a mailbox selected
  // for every mail).
  void assignKept(const CatalogRecord& other);

  bool operator==(const CatalogRecord&) const = default;
};

}  // namespace kobs
