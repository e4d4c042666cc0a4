// Parsers of the mail listing and the mail header lines.
#include "import/mail_header.h"

#include "import/log_numbers.h"
#include "text/kept_string.h"
#include "text/sjis.h"

namespace kobs {

namespace {
constexpr size_t npos = std::string_view::npos;

// A negative result of numberAt becomes 0, so the remainders taken in parseMailSender stay within
// 0 to 99.
int32_t numberOrZero(std::string_view s, size_t pos) {
  int32_t v = numberAt(s, pos);
  return v < 0 ? 0 : v;
}

char digit(int v) { return static_cast<char>('0' + v); }
}  // namespace

MailListEntry* MailList::findPending(int32_t number) {
  for (MailListEntry& e : entries) {
    // Two entries may share a number: once the first is stored and no longer pending, the next
    // search gives the second.
    if (e.pending && e.number == number) return &e;
  }
  return nullptr;
}

bool parseMailListLine(std::string_view line, MailListEntry* entry) {
  *entry = MailListEntry();
  entry->number = numberAt(line, 2);
  if (entry->number <= 0) return false;
  // The size has no fixed column: it stands 22 bytes behind the start of the second field. With a
  // first field at 6 to 8 and one blank, that field starts at 10 and the size is read at 32.
  size_t i = 6;
  while (i < line.size() && line[i] != ' ') ++i;
  if (i < line.size()) ++i;
  while (i < line.size() && line[i] == ' ') ++i;
  entry->size = numberAt(line, i + 22);
  entry->pending = true;
  return true;
}

int monthFromName(std::string_view n) {
  // Past the end this gives a zero byte, so a short or empty name matches no further letter.
  auto at = [&](size_t i) { return i < n.size() ? n[i] : '\0'; };
  switch (at(0)) {
    case 'A': return at(1) == 'p' ? 4 : 8;
    case 'D': return 12;
    case 'F': return 2;
    case 'J':
      if (at(1) == 'a') return 1;
      // "Jan" has returned by now; the third letter parts "Jun" from "Jul".
      return at(2) == 'n' ? 6 : 7;
    case 'M': return at(2) == 'r' ? 3 : 5;
    case 'N': return 11;
    case 'O': return 10;
    case 'S': return 9;
    default: return 0;
  }
}

MailSender parseMailSender(std::string_view s, std::string_view f) {
  MailSender out;
  parseMailSender(s, f, &out);
  return out;
}

void parseMailSender(std::string_view s, std::string_view f, MailSender* out) {
  int year = 0, month = 0, day = 0, hour = 0, minutes = 0;
  if (s.size() >= 20) {
    // The date is counted from the line's end, since the sender's length varies. In "From abc Jan
    // 15 09:07:00 1998" b is 9, the day is at 13 and b + 18 reads "98".
    size_t b = s.size() - 20;
    year = numberOrZero(s, b + 18) % 100;
    month = monthFromName(s.substr(b));
    day = numberOrZero(s, b + 4) % 100;
    hour = numberOrZero(s, b + 7) % 100;
    minutes = numberOrZero(s, b + 10) % 100;
  }
  // Every field is 0 to 99 here: two digits each, as "%02d" would write them.
  const char date[] = {digit(year / 10), digit(year % 10), '/', digit(month / 10), digit(month % 10), '/',
                       digit(day / 10), digit(day % 10)};
  copyIntoKept(&out->date, std::string_view(date, sizeof date));
  const char time[] = {digit(hour / 10), digit(hour % 10), ':', digit(minutes / 10), digit(minutes % 10)};
  copyIntoKept(&out->time, std::string_view(time, sizeof time));

  std::string_view rest = s.size() > 5 ? s.substr(5) : std::string_view();
  const std::string_view author = cutToWidth(rest.substr(0, rest.find(' ')), 40);
  copyIntoKept(&out->author, author);

  std::string_view handle;
  if (s.find('@') != npos) {
    handle = cutToCharacters(rest.substr(0, rest.find('@')), 18);
  } else if (f.size() > 6) {
    size_t p = f.find(' ', 6);
    if (p != npos) p = f.find('(', p + 1);
    if (p != npos) {
      // The last ')' closes the handle, so inner brackets stay: "(Taro (T))" gives "Taro (T)".
      size_t close = f.rfind(')');
      if (close != npos && close > p) handle = cutToCharacters(f.substr(p + 1, close - p - 1), 18);
    }
  }
  // Copied even when empty, or a reused out would keep the handle of the mail before.
  copyIntoKept(&out->handle, handle);
}

std::vector<std::string> recipientTokens(std::string_view line, size_t start) {
  std::vector<std::string> tokens;
  std::string token;
  forEachRecipientToken(line, start, token, [&](std::string& t) { tokens.push_back(t); });
  return tokens;
}

}  // namespace kobs
