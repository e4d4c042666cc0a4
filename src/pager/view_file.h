// ViewFile: what the reader's layers pass to one another about the screen file on show: its
// name in the temporary directory, the one-line message shown with the next page, and how
// many lines it holds. The screen file itself is header lines (at most 97 bytes and CR LF
// each), then body lines of exactly 79 bytes and CR LF.
#pragma once

#include <cstdint>
#include <string>

namespace kobs {

inline constexpr int kBodyLineBytes = 79;            // body line text, padded with blanks
inline constexpr int kBodyLineLength = kBodyLineBytes + 2;  // with its CR LF
inline constexpr int kArticleHeaderLines = 4;        // H of an article page
inline constexpr int kListHeaderLines = 2;           // H of a list or text-file page

struct ViewFile {
  std::string name;       // file name inside #tmp, no directory part
  std::string status;     // message shown with the next page; empty for none
  int32_t lineCount = 0;  // lines of the screen file, header lines included
  // Names the write of the screen file (ScreenFileWriter::finish sets it, different for
  // every write), so that the line-by-line pager can tell a page it printed last from a
  // new one under the same name.
  uint32_t revision = 0;
};

}  // namespace kobs
