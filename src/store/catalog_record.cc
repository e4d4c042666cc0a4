// The catalogue record's columns: name 0-34, blank, title 36-70, blank, file name 72-78,
// kind 79, CR LF.
#include "store/catalog_record.h"

#include "text/kept_string.h"
#include "text/record_fields.h"
#include "text/record_helpers.h"

namespace kobs {

// Lays a catalogue record out in fixed columns and reads it back by the same offsets, so format()
// and parse() must change together.
void CatalogRecord::assignKept(const CatalogRecord& other) {
  if (&other == this) return;
  copyIntoKept(&fileName, other.fileName);
  copyIntoKept(&boardName, other.boardName);
  copyIntoKept(&boardTitle, other.boardTitle);
  kind = other.kind;
}

std::string CatalogRecord::format() const {
  std::string out;
  // 35 + 1 + 35 + 1 + 7 + 1 + 2 = 82, which puts the title at 36, the file name at 72 and the kind
  // at 79.
  out.reserve(kLength);
  putLeft(out, boardName, kNameWidth);
  out += ' ';
  putLeft(out, boardTitle, kTitleWidth);
  out += ' ';
  putLeft(out, fileName, kFileNameWidth);
  out += kind;
  out += "\r\n";
  return out;
}

CatalogRecord CatalogRecord::parse(std::string_view record) {
  CatalogRecord r;
  r.boardName = textField(record, 0, kNameWidth);
  r.boardTitle = textField(record, 36, kTitleWidth);
  r.fileName = textField(record, 72, kFileNameWidth);
  r.kind = record.size() > 79 ? record[79] : ' ';
  return r;
}

// Goes by the name because kind '*' also marks announcement boards.
bool CatalogRecord::isMailbox() const { return boardName.starts_with("mailbox."); }

}  // namespace kobs
