// Small stores for tests, built byte by byte from the record layouts of the catalogue
// (notefile.kob), the index file (i.kob), the note file (n.kob) and the text file (r.kob),
// independently of the store's own record types, so that a fault in those shows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kobs::testing {

// Catalogue record: name (35), blank, title (35), blank, file name (7), kind, CR LF.
inline std::string catalogLine(const std::string& name, const std::string& file, char kind = ' ',
                               const std::string& title = "title") {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-35s %-35s %-7s%c\r\n", name.c_str(), title.c_str(), file.c_str(), kind);
  return buf;
}

// Index record: number (6), flag, date (8, right-aligned), blank, author (8 or 40), blank,
// response count (6), blank, title (73), CR LF.
inline std::string indexLine(bool wide, long number, const std::string& date, const std::string& author,
                             long responses = 0, const std::string& title = "a title") {
  int a = wide ? 40 : 8;
  char buf[256];
  std::snprintf(buf, sizeof buf, "%06ld %8s %-*.*s %06ld %-73s\r\n", number, date.c_str(), a, a, author.c_str(),
                responses, title.c_str());
  return buf;
}

// Note record: basenote (6), blank, response (6), blank, date (8), blank, time (5), blank,
// author (8 or 40), blank, handle (18), blank, size (10), blank, offset (12), CR LF.
inline std::string noteLine(bool wide, long base, long response, const std::string& date, const std::string& author,
                            long size, long offset, const std::string& handle = "handle") {
  int a = wide ? 40 : 8;
  char buf[256];
  std::snprintf(buf, sizeof buf, "%06ld %06ld %8s %5s %-*.*s %-18s %010ld %012ld\r\n", base, response, date.c_str(),
                "12:34", a, a, author.c_str(), handle.c_str(), size, offset);
  return buf;
}

// One article of a test board.
struct Article {
  long base;
  long response;
  std::string date;
  std::string author;
  std::string text;
};

// The three files of one board, built in the order the articles are added.
struct Board {
  std::string name;
  std::string file;
  bool wide = false;
  std::string index, notes, text;

  Board(std::string n, std::string f)
      : name(std::move(n)), file(std::move(f)), wide(name.rfind("mailbox.", 0) == 0) {}

  // Appends the article's text and its note record (and, for a basenote, its index line).
  Board& add(const Article& a) {
    notes += noteLine(wide, a.base, a.response, a.date, a.author, static_cast<long>(a.text.size()),
                      static_cast<long>(text.size()));
    text += a.text;
    if (a.response == 0) index += indexLine(wide, a.base, a.date, a.author);
    return *this;
  }
  // Stores the article a second time: the same record but for its offset, and a new copy of
  // its text (as an import that met the article twice leaves it).
  Board& again(const Article& a) {
    notes += noteLine(wide, a.base, a.response, a.date, a.author, static_cast<long>(a.text.size()),
                      static_cast<long>(text.size()));
    text += a.text;
    return *this;
  }
  // Text that no record refers to (a replaced response's old text).
  Board& garbage(const std::string& bytes) {
    text += bytes;
    return *this;
  }
  std::string catalog() const { return catalogLine(name, file, wide ? '*' : ' '); }
};

// The board's files as a rebuild that keeps exactly these articles, in this order, leaves them.
inline Board rebuilt(const Board& like, const std::vector<Article>& kept) {
  Board b(like.name, like.file);
  for (const Article& a : kept) b.add(a);
  return b;
}

// The progress bar of a board: 78 full stops, 78 backspaces, then 78 marks and the line end.
inline std::string fullProgressBar() {
  return std::string(78, '.') + std::string(78, '\b') + std::string(78, 'o') + "\n";
}

}  // namespace kobs::testing
