// The texts of announcements and news in a captured log: the "#ann" header line that names
// the announcement board ("Title text (board.name)"), and an item's "Title: " and
// "Bytes: ... Date: yyyy/mm/dd hh:mm" lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kobs {

struct AnnounceBoard {
  std::string name;   // at most 35 bytes
  std::string title;  // at most 35 bytes
};

// The board an "#ann" entry names; false when it has no '(' at position 2 or later.
bool parseAnnounceEntry(std::string_view entry, AnnounceBoard* board);

struct AnnounceItem {
  std::string title;     // basenote title, at most 73 bytes
  std::string fullTitle; // the title line from index 7, uncut: the basenote's text
  int32_t size = 0;      // the "Bytes: " value
  std::string date;      // 8 bytes, yy/mm/dd
  std::string time;      // 5 bytes, hh:mm
};

// Parses the title and bytes lines of an item (both trimmed). False when either line has
// the wrong beginning or the bytes line has no "Date: ".
bool parseAnnounceItem(std::string_view titleLine, std::string_view bytesLine, AnnounceItem* item);

// The item number behind a "[ ANNOUNCE" or "[ NEWS" marker of the given length.
int32_t announceNumber(std::string_view line, size_t markerLength);

}  // namespace kobs
