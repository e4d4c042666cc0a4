// A scratch file of the import (readmail.tmp, basenote.tmp in #tmp): created new and
// owner-only (whatever had its name, a link say, is removed first and never followed),
// written through a buffer, then read back line by line from its start as far as it was
// written, and emptied for its next use (written again from its start: what lies behind
// is never read, and is not cut off, which cost a system call for every mail); deleted
// when the object goes, on every path.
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
  ScratchFile(Env& env, std::string path);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // False when the file could not be created.
  bool isOpen() const { return file_ != nullptr; }
  void write(std::string_view bytes);
  // Flushes what was written and positions the reader at the start.
  LineSource& rewind();
  // Ok while the file could be created and everything written to it reached it (known
  // after rewind()).
  const Status& status() const { return status_; }
  // Makes the file empty again for the next text. False when it is not open.
  bool empty();

 private:
  Env& env_;
  std::string path_;
  std::unique_ptr<File> file_;
  std::unique_ptr<SequentialWriter> writer_;
  std::unique_ptr<LineSource> reader_;
  FileBytes* bytes_ = nullptr;  // the reader's source, owned through reader_
  Status status_;
};

}  // namespace kobs
