// Parsers of the article display's header lines. Positions follow the service's screen
// layout; every step checks the line's end before it looks at a byte.
#include "import/article_header.h"

#include <cstring>

#include "import/log_markers.h"
#include "import/log_numbers.h"
#include "import/trim_again.h"
#include "text/sjis.h"

namespace kobs {

namespace {

constexpr size_t npos = std::string_view::npos;

// Two digits of a value kept below 100 ("%02d").
// A number that reads as negative ("1:-5pm", "05/-1/93") gives 00: the article is kept.
void putTwo(char* at, int32_t v) {
  v = v < 0 ? 0 : v % 100;
  at[0] = static_cast<char>('0' + v / 10);
  at[1] = static_cast<char>('0' + v % 10);
}

// string_view::find of one byte from `from` on. The searches of a header line pass a few
// bytes each, which this loop covers faster than a call to memchr.
size_t findByte(std::string_view line, char c, size_t from) {
  for (size_t i = from; i < line.size(); ++i) {
    if (line[i] == c) return i;
  }
  return npos;
}

// The line holds `word` at `at` (compare(at, size, word) == 0, at within the line).
template <size_t N>
bool startsWithAt(std::string_view line, size_t at, const char (&word)[N]) {
  return line.size() - at >= N - 1 && std::memcmp(line.data() + at, word, N - 1) == 0;
}

// A refused header: no texts, and nothing for the next line to be compared with.
bool refuseHeader(ArticleHeader* header) {
  header->title.clear();
  header->boardName.clear();
  header->tail.clear();
  return false;
}

}  // namespace

bool parseArticleHeader(std::string_view line, ArticleHeader* header) {
  header->repeated = false;
  bool blankLed = !line.empty() && line[0] == ' ';
  header->number = numberAt(line, blankLed ? 6 : 5);
  if (header->number <= 0) return refuseHeader(header);

  size_t i = 6;
  while (i < line.size() && line[i] != ' ') ++i;
  if (i >= line.size()) return refuseHeader(header);
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size()) return refuseHeader(header);
  // Title and name are taken from the line's tail alone: a tail met just before gives them
  // as they are.
  const std::string_view tail = line.substr(i);
  if (!header->tail.empty() && tail == header->tail) {
    header->repeated = true;
    return true;
  }
  size_t last = tail.size() - 1;
  if (tail[last] != ')') return refuseHeader(header);
  size_t open = tail.rfind('(', last);
  if (open == npos || open == 0) return refuseHeader(header);
  std::string_view name = tail.substr(open + 1, last - open - 1);
  if (name.empty()) return refuseHeader(header);
  // Cut, then trim again: a cut inside a double-byte character or just before a blank must
  // give the same text that reading the catalogue record back gives.
  assignTrimmed(&header->boardName, name);
  cutTrimmedInPlace(header->boardName, 35);
  assignTrimmed(&header->title, tail.substr(0, open));
  cutTrimmedInPlace(header->title, 35);
  header->tail.assign(tail);
  return true;
}

ArticleStatus parseStatusLine(std::string_view line) {
  ArticleStatus status;
  if (!markers::startsWith(line, markers::kBasenoteStatus)) status.response = numberAt(line, 11);
  if (line.find(markers::kClosed) != npos) status.flag = '%';
  if (line.find(markers::kAuthorWriteOnly) != npos) status.flag = '@';
  return status;
}

void parseTitleLine(std::string_view line, std::string* title) {
  assignTrimmed(title, cutToWidth(line.size() > 6 ? line.substr(6) : std::string_view(), 73));
}

std::string parseTitleLine(std::string_view line) {
  std::string title;
  parseTitleLine(line, &title);
  return title;
}

bool parseBytesLine(std::string_view line, bool plainForm, BytesLine* out) {
  out->author = {};
  out->handle = {};
  out->size = numberAt(line, 7);
  if (plainForm && out->size < INT32_MAX - 2) out->size += 2;

  size_t d = findByte(line, 'D', 0);
  if (d == npos) return false;
  size_t h = nextDigit(line, d);
  if (h == npos) return false;
  int32_t hour = shortNumberAt(line, h) % 12;
  size_t colon = findByte(line, ':', h);
  if (colon == npos) return false;
  size_t m = colon + 1;
  int32_t minutes = shortNumberAt(line, m);
  if (m + 2 >= line.size()) return false;
  if (line[m + 2] == 'p') {
    hour += 12;
  } else if (line[m + 2] != 'a') {
    return false;
  }
  putTwo(out->timeBytes, hour);
  putTwo(out->timeBytes + 3, minutes);

  size_t p1 = nextDigit(line, m + 2);
  if (p1 == npos) return false;
  size_t s1 = findByte(line, '/', p1);
  if (s1 == npos) return false;
  size_t p2 = s1 + 1;
  size_t s2 = findByte(line, '/', p2);
  if (s2 == npos) return false;
  size_t p3 = s2 + 1;
  int32_t first = shortNumberAt(line, p1), second = shortNumberAt(line, p2), third = shortNumberAt(line, p3);
  putTwo(out->dateBytes, third);
  putTwo(out->dateBytes + 3, first);
  putTwo(out->dateBytes + 6, second);

  size_t a = findByte(line, 'A', p3);
  if (a == npos || !startsWithAt(line, a, "Author:")) return false;
  size_t idStart = a + 7;
  while (idStart < line.size() && line[idStart] == ' ') ++idStart;
  size_t idEnd = findByte(line, ' ', idStart);
  if (idEnd == npos) return false;
  out->author = cutToWidth(line.substr(idStart, idEnd - idStart), 40);

  size_t open = findByte(line, '(', idEnd);
  if (open == npos) return false;
  size_t close = line.size();
  while (close > 0 && line[close - 1] != ')') --close;
  if (close == 0) return false;
  --close;  // line.rfind(')')
  if (close < open + 1) return false;
  out->handle = cutToCharacters(line.substr(open + 1, close - open - 1), 18);
  return true;
}

}  // namespace kobs
