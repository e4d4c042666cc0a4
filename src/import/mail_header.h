// The pieces of a captured mail that the import reads: the mail listing lines and their
// table, the sender line ("From id Mon dd hh:mm:ss yyyy"), the "From: " line that carries
// the handle, and the recipient addresses of "To:" and "Cc:" lines. Nothing here reads
// outside the line it is given; a short or missing sender line gives the date 00/00/00,
// the time 00:00 and whatever sender and handle can be read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/sjis.h"

namespace kobs {

struct MailListEntry {
  int32_t number = 0;  // the service's mail number
  int32_t size = 0;    // size in bytes, as the listing shows it
  bool pending = true; // not yet stored from this listing
};

// The mail listing table of one log file. It has no fixed size: every listed mail is kept.
struct MailList {
  std::vector<MailListEntry> entries;
  // The first entry still pending with this number; null when there is none.
  MailListEntry* findPending(int32_t number);
};

// One line of a mail listing; false when its number (at index 2) is not above 0.
bool parseMailListLine(std::string_view line, MailListEntry* entry);

// Month 1 to 12 from an English abbreviation (only the first three bytes are looked at);
// 0 when it is not recognised.
int monthFromName(std::string_view name);

struct MailSender {
  std::string author;  // sender, at most 40 bytes
  std::string date;    // yy/mm/dd
  std::string time;    // hh:mm
  std::string handle;  // at most 18 bytes
};

// Takes the sender line S and the "From: " line F apart.
MailSender parseMailSender(std::string_view senderLine, std::string_view fromLine);
// The same into *out, whose buffers are kept (one for every mail of a log).
void parseMailSender(std::string_view senderLine, std::string_view fromLine, MailSender* out);

// The address tokens of a recipient line from `start` on, each cut to 40 bytes and
// trimmed, up to the first token shorter than 8 bytes (which ends the line's scan).
std::vector<std::string> recipientTokens(std::string_view line, size_t start);

// The same tokens one by one: take(std::string&) is called with each, in a buffer that
// serves every token (it may change the token; a copy of it is the caller's to keep).
template <typename Take>
void forEachRecipientToken(std::string_view line, size_t start, std::string& token, Take take) {
  size_t i = start;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    size_t end = i;
    while (end < line.size() && line[end] != ',' && line[end] != ' ') ++end;
    if (end - i < 8) break;
    assignTrimmed(&token, cutToWidth(line.substr(i, end - i), 40));
    take(token);
    i = end + 1;
  }
}

}  // namespace kobs
