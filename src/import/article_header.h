// The header lines of a basenote or response display in a captured log: the article header
// ("Note 123 title (board.name)"), the status line ("[ BASENOTE ]" or "[ RESPONSE: 4 ]"),
// the title line and the bytes line with size, date, time, author and handle. Each parser
// takes one trimmed line and reads nothing outside it; a line of the wrong shape is refused
// and the caller stores nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kobs {

struct ArticleHeader {
  int32_t number = 0;      // basenote number
  std::string title;       // board title, at most 35 bytes
  std::string boardName;   // board name, at most 35 bytes
};

// Parses the article header line in either form (blank-led " Note " or plain "Note ").
// The number is filled even when the rest is refused. False when the number is not above 0,
// when there is no title, no final ')', no '(' behind the title start, or an empty name.
bool parseArticleHeader(std::string_view line, ArticleHeader* header);

struct ArticleStatus {
  int32_t response = 0;  // 0 for the basenote, else the response number
  char flag = ' ';       // ' ' open, '%' closed, '@' author write only
};

// The status line that follows the header. A line that is not "[ BASENOTE" gives the
// number behind "[ RESPONSE:" (which may be negative; the caller refuses that).
ArticleStatus parseStatusLine(std::string_view line);

// The title behind "Title:" (from index 6), cut to 73 bytes and trimmed.
std::string parseTitleLine(std::string_view line);
// The same into *title, whose buffer is kept.
void parseTitleLine(std::string_view line, std::string* title);

struct BytesLine {
  int32_t size = 0;      // announced size, 2 more in the plain form
  std::string date;      // yy/mm/dd
  std::string time;      // hh:mm, 24-hour
  std::string author;    // at most 40 bytes
  std::string handle;    // at most 18 bytes
};

// Parses "Bytes: n ... Date: hh:mm[ap]m mm/dd/yy ... Author: id (handle)". False when any
// of date, time with am or pm, "Author:", an ID followed by a blank or the handle in
// parentheses is missing. Every date and time number is kept to two digits (its value
// modulo 100) so that the record fields keep their widths; one that reads as negative
// gives 00.
bool parseBytesLine(std::string_view line, bool plainForm, BytesLine* out);

}  // namespace kobs
