// A scratch file of the import (readmail.tmp, basenote.tmp in #tmp): created new and
// owner-only (whatever had its name, a link say, is removed first and never followed),
// written, then read back line by line from its start as often as needed, and emptied for
// its next use; deleted when the object goes, on every path.
//
// A text of up to kHeldBytes (a mail, a greeting) stays in memory and is read back from
// there: the file then only stands for it, and a mail costs no system call. A longer text
// goes to the file, written through a buffer from its start (what an earlier, longer text
// left behind it is never read, and is not cut off, which cost a system call for every
// mail).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "import/log_source.h"
#include "platform/buffered_io.h"
#include "platform/env.h"

namespace kobs {

class ScratchFile {
 public:
  static constexpr size_t kHeldBytes = size_t{1} << 16;

  ScratchFile(Env& env, std::string path);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // False when the file could not be created.
  bool isOpen() const { return file_ != nullptr; }
  void write(std::string_view bytes);
  // The text and a CR LF behind it.
  void writeLine(std::string_view text);
  // Flushes what was written and positions the reader at the start.
  LineSource& rewind();
  // Ok while the file could be created and everything written to it reached it (known
  // after rewind(); a text held in memory always does).
  const Status& status() const { return status_; }
  // Makes the file empty again for the next text. False when it is not open.
  bool empty();
  // The text is held in memory (kHeldBytes at most), not in the file.
  bool held() const { return file_ && !spilled_; }
  // The text held, valid until the next write or empty().
  std::string_view heldText() const { return held() ? std::string_view(held_.get(), heldSize_) : std::string_view(); }

 private:
  Env& env_;
  std::string path_;
  std::unique_ptr<File> file_;
  std::unique_ptr<SequentialWriter> writer_;
  std::unique_ptr<LineSource> reader_;
  FileBytes* bytes_ = nullptr;  // the reader's source, owned through reader_
  // The text while it is held in memory (not spilled_ to the file), and its reader. The
  // buffer grows by doubling up to kHeldBytes and is kept for the next text. hold appends
  // the bytes (and a CR LF) when the text stays within kHeldBytes; false when it does not.
  bool hold(std::string_view bytes, bool lineEnd = false);
  std::unique_ptr<char[]> held_;
  size_t heldSize_ = 0, heldCapacity_ = 0;
  std::string_view heldText_;  // what the reader reads: the held text at rewind()
  bool spilled_ = false;
  std::unique_ptr<LineSource> heldReader_;
  Status status_;
};

}  // namespace kobs
