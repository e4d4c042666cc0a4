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
  // The line from the title on, as title and boardName were taken from it (empty when the
  // last line was refused): most articles follow one of the same board, whose header ends
  // alike, and then the two need not be taken apart and trimmed again.
  std::string tail;
  // The last line parsed had the tail of the one before it: title and boardName are as
  // they were.
  bool repeated = false;
};

// Parses the article header line in either form (blank-led " Note " or plain "Note ").
// The number is filled even when the rest is refused. False when the number is not above 0,
// when there is no title, no final ')', no '(' behind the title start, or an empty name;
// the texts are then empty. A header object used for line after line gives what a fresh
// one gives.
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

// The texts lie in the line parsed (author, handle) and in the object itself (date and
// time, made of the line's numbers): valid while both are, no copy made for each article.
struct BytesLine {
  int32_t size = 0;         // announced size, 2 more in the plain form
  std::string_view author;  // at most 40 bytes
  std::string_view handle;  // at most 18 bytes
  std::string_view date() const { return {dateBytes, sizeof dateBytes}; }  // yy/mm/dd
  std::string_view time() const { return {timeBytes, sizeof timeBytes}; }  // hh:mm, 24-hour

  char dateBytes[8] = {'0', '0', '/', '0', '0', '/', '0', '0'};
  char timeBytes[5] = {'0', '0', ':', '0', '0'};
};

// Parses "Bytes: n ... Date: hh:mm[ap]m mm/dd/yy ... Author: id (handle)". False when any
// of date, time with am or pm, "Author:", an ID followed by a blank or the handle in
// parentheses is missing. Every date and time number is kept to two digits (its value
// modulo 100) so that the record fields keep their widths; one that reads as negative
// gives 00. The fields of a refused line mean nothing.
bool parseBytesLine(std::string_view line, bool plainForm, BytesLine* out);

}  // namespace kobs
