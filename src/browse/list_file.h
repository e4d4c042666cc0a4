// Writing a list into the reader's screen file: header lines, then body lines of exactly 79
// bytes and CR LF, written in large pieces. Also the cutting of Shift-JIS texts into the
// fixed columns of a row, which never leaves half a double-byte character behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pager/view_file.h"
#include "platform/env.h"

namespace kobs {

// Longest header line the pager reads, without its CR LF.
inline constexpr size_t kHeaderLineBytes = 97;

// The text left-aligned in `width` bytes: cut before a double-byte character that would not
// fit whole, TABs shown as blanks, then blank-filled ("%-*.*s" without the split character).
void putColumn(std::string& out, std::string_view text, size_t width);

class ListFile {
 public:
  // Creates the screen file #tmp + view.name anew (owner-only, replacing an old one).
  ListFile(Env& env, const std::string& path);
  bool isOpen() const { return file_ != nullptr; }

  // A header line: cut to kHeaderLineBytes, then CR LF.
  void header(std::string_view text);
  // A body line: cut or blank-filled to 79 bytes, then CR LF.
  void body(std::string_view text);
  // A body line made in place: the caller appends the row's text to the string that
  // beginBody returns, then endBody cuts or fills it to 79 bytes and ends it.
  std::string& beginBody() { bodyStart_ = pending_.size(); return pending_; }
  void endBody();
  int32_t lineCount() const { return lines_; }
  // Writes what is left; false when any write failed.
  bool finish();

 private:
  void flushIfFull();

  std::unique_ptr<File> file_;
  std::string pending_;
  uint64_t written_ = 0;
  int32_t lines_ = 0;
  size_t bodyStart_ = 0;
  bool failed_ = false;
};

}  // namespace kobs
