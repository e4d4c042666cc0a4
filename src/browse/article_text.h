// Reading an article's stored text from the board's text file: exactly the bytes from the
// note record's offset for its size (never a byte of the next article), line by line, and
// the decoding of a line for the screen (MIME encoded words, then JIS stretches, to
// Shift-JIS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kobs {

class NoteStore;
struct NoteRecord;

class ArticleText {
 public:
  // The longest piece nextLine gives of a line without line feed. Pieces of one line are
  // laid out one after the other, so the size matters only to the decoding, which works
  // piece by piece.
  static constexpr size_t kLongestPiece = 64 * 1024;

  // The text of the article the record describes, in the store's open board.
  ArticleText(NoteStore& store, const NoteRecord& note);

  // The next line, up to and including its line feed (a longer line in pieces). False at
  // the article's end, or where the text file ends or cannot be read.
  bool nextLine(std::string* line);
  // The next bytes, at most n of them. False at the end, as for nextLine.
  bool nextBytes(size_t n, std::string* bytes);

 private:
  bool fill();

  NoteStore& store_;
  int64_t next_;       // file position of the first byte not yet buffered
  int64_t end_;        // the article's offset plus its size
  std::string buffer_;
  size_t used_ = 0;    // bytes of buffer_ already handed out
};

// A stored line as the screen shows it: encoded words decoded and JIS stretches converted
// to Shift-JIS. Zero bytes are dropped first, so that the text behind one is not lost.
std::string decodeArticleLine(std::string_view line);

// True for the bytes of a stored text that must never reach a terminal: control bytes
// (escape, bell, form feed, backspace, zero...) and DEL. Tab, CR and LF are not among them;
// the writers treat those themselves.
inline bool isDroppedControl(unsigned char c) {
  return (c < 32 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
}

}  // namespace kobs
