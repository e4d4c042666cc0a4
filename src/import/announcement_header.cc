// Parsers of the announcement board entry and of an announcement's header lines.
#include "import/announcement_header.h"

#include "import/log_markers.h"
#include "import/log_numbers.h"
#include "text/sjis.h"

namespace kobs {

namespace {
constexpr size_t npos = std::string_view::npos;

// The bytes from pos for n bytes, fewer when the line is shorter.
std::string_view within(std::string_view s, size_t pos, size_t n) {
  if (pos >= s.size()) return {};
  return s.substr(pos, n);
}
}  // namespace

bool parseAnnounceEntry(std::string_view entry, AnnounceBoard* board) {
  *board = AnnounceBoard();
  size_t i = entry.find('(');
  if (i == npos || i < 2) return false;
  size_t p = i;
  if (i >= 40) {
    size_t k = entry.size() > 40 ? 40 : entry.size() - 1;
    for (;;) {
      if (entry[k] == ' ') {
        i = k;
        break;
      }
      if (k == 0) break;
      --k;
    }
  }
  // The title drops the blank before the '(' (and, for a long entry, the byte before the
  // blank found); name and title are trimmed again after their cut, as the catalogue
  // gives them back.
  board->title = cutAndTrim(entry.substr(0, i - 1), 35);
  std::string_view name = entry.substr(p + 1);
  if (!name.empty()) name.remove_suffix(1);
  board->name = cutAndTrim(name, 35);
  return true;
}

bool parseAnnounceItem(std::string_view titleLine, std::string_view bytesLine, AnnounceItem* item) {
  *item = AnnounceItem();
  if (!markers::startsWith(titleLine, "Title: ") || !markers::startsWith(bytesLine, "Bytes: ")) return false;
  item->fullTitle = std::string(titleLine.substr(7));
  std::string title(cutToWidth(item->fullTitle, 73));
  if (!title.empty() && sjisByteType(title, static_cast<long>(title.size()) - 1) == kSjisLead) title.pop_back();
  item->title = title;
  item->size = numberAt(bytesLine, 7);
  size_t d = bytesLine.find("Date: ");
  if (d == npos) return false;
  item->date = std::string(within(bytesLine, d + 8, 8));
  item->time = std::string(within(bytesLine, d + 17, 5));
  return true;
}

int32_t announceNumber(std::string_view line, size_t markerLength) { return numberAt(line, markerLength); }

}  // namespace kobs
