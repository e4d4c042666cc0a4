// The article header (see article_header.h). Record fields arrive trimmed by their record
// readers, which have already turned control bytes into '_'; the mail subject is trimmed
// here the same way, so no header line carries a control byte but tab.
#include "browse/article_header.h"

#include "browse/article_text.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "text/record_helpers.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// Turns the store's current note, its basenote's index record and the open board's catalogue
// record into four lines of text. articleHeaderLines first brings the index record's response
// count up to date, then has statusLine read it, so that order matters. A mail's subject is the
// one part taken from the article's text instead of a record. The export form differs in its date,
// time and size, and writeArticleHeader joins the lines for callers that build a file.
constexpr std::string_view kSubjectPrefix = "Subject:";

std::string statusLine(const NoteStore& store, bool mailbox) {
  const NoteRecord& note = store.currentNote;
  long count = store.currentIndex.responseCount;
  std::string line;
  if (note.response == 0) {
    line = "[ BASENOTE";
    if (count == 0) {
      line += " ]";
    } else {
      line += formatText(mailbox ? " with %3ldMail ]" : " with %3ldRes ]", count);
    }
  } else {
    line = formatText(mailbox ? "[ MAILBOX: %3ld of %3ld ]" : "[ RESPONSE: %3ld of %3ld ]",
                      static_cast<long>(note.response), count);
  }
  // The archive mark goes by number and comes before the flags, so a closed note numbered 10012
  // shows only "(Archive Note)".
  if (!mailbox) {
    if (note.basenote >= 10000) {
      line += " (Archive Note)";
    } else if (store.currentIndex.flag == '%') {
      line += " (Closed)";
    } else if (store.currentIndex.flag == '@') {
      line += " (Author Write Only)";
    }
  }
  return line;
}

// The export form's time: the stored hh:mm on a 12-hour clock ("12:30pm", "12:05am").
std::string twelveHourTime(const std::string& time) {
  // "13:30" gives 1:30pm. Hours 0 and 12 both reach the zero test below and become 12, with the
  // half already chosen. The size check keeps substr from throwing on a short field.
  int hour = static_cast<int>(leadingNumber(time, 2));
  int minute = time.size() > 3 ? static_cast<int>(leadingNumber(std::string_view(time).substr(3), 2)) : 0;
  char half = 'a';
  if (hour >= 12 && hour <= 23) {
    hour -= 12;
    half = 'p';
  }
  if (hour == 0) hour = 12;
  return formatText("%d:%02d%cm  ", hour, minute, half);
}

// The export form's date: the stored yy/mm/dd as month/day/year ("3/07/95").
std::string monthDayYear(const std::string& date) {
  std::string_view d = date;
  int year = static_cast<int>(leadingNumber(d, 2));
  int month = d.size() > 3 ? static_cast<int>(leadingNumber(d.substr(3), 2)) : 0;
  int day = d.size() > 6 ? static_cast<int>(leadingNumber(d.substr(6), 2)) : 0;
  return formatText("%d/%02d/%2d  ", month, day, year);
}

}  // namespace

std::string mailSubject(NoteStore& store) {
  ArticleText text(store, store.currentNote);
  std::string line;
  while (text.nextLine(&line)) {
    // Compared on the raw bytes and case-sensitively, before any decoding; only the rest of the
    // line is decoded.
    if (line.compare(0, kSubjectPrefix.size(), kSubjectPrefix) == 0) {
      return trimmed(decodeArticleLine(std::string_view(line).substr(kSubjectPrefix.size())));
    }
  }
  return std::string();
}

std::array<std::string, 4> articleHeaderLines(NoteStore& store, bool exportForm) {
  const NoteRecord& note = store.currentNote;
  const CatalogRecord& board = store.pendingCatalog;
  bool mailbox = store.isMailboxBoard();
  std::array<std::string, 4> lines;

  // The remainder drops the archive offset: 10012 is shown as Note 12, and statusLine marks it as
  // archived.
  lines[0] = formatText(exportForm ? "Note %ld %s (%s)" : " Note %ld %s (%s)", static_cast<long>(note.basenote % 10000),
                        board.boardTitle.c_str(), board.boardName.c_str());

  // Must run before statusLine, or response 13 of a count of 12 would read "13 of 12". The index
  // cursor must already be on this basenote's record, as the write goes there.
  if (note.response > store.currentIndex.responseCount) {
    store.currentIndex.responseCount = note.response;
    store.writeIndexRecord(store.indexCursor);
  }
  lines[1] = statusLine(store, mailbox);

  if (!mailbox) {
    lines[2] = "Title:" + store.currentIndex.title;
  } else if (note.response == 0) {
    lines[2] = "Handle: " + store.currentIndex.title;
  } else {
    // Reads the text until a subject turns up, so a mail without one is read to its end.
    lines[2] = "Subject:" + mailSubject(store);
  }

  if (exportForm) {
    lines[3] = formatText("Bytes: %ld Date : ", static_cast<long>(note.size - 2)) + twelveHourTime(note.time) +
               monthDayYear(note.date) + formatText("Author: %s (%s)", note.author.c_str(), note.handle.c_str());
  } else {
    lines[3] = formatText("Bytes: %ld Date : %s %s Author %s(%s)", static_cast<long>(note.size), note.date.c_str(),
                          note.time.c_str(), note.author.c_str(), note.handle.c_str());
  }
  return lines;
}

// Has the same side effect as articleHeaderLines: it may write the index record.
void writeArticleHeader(NoteStore& store, std::string* out, bool exportForm) {
  for (const std::string& line : articleHeaderLines(store, exportForm)) {
    *out += line;
    *out += "\r\n";
  }
}

}  // namespace kobs
