// A board's text file (r.kob): bytes appended at its end (stepping onto a final Ctrl-Z, the
// MS-DOS end-of-file mark) and read back by offset and size. Appends gather in a buffer that
// reads flush first, so an import's line-by-line copy costs one write per buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace kobs {

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens (creating when missing) the file; kCreateMissing as for RecordFile::open.
  Status open(Env& env, const std::string& path, OpenMode mode = OpenMode::kReadWriteCreate);
  bool isOpen() const { return file_ != nullptr; }
  Status close();

  // Where the next append goes (the text's offset for its note record).
  int64_t end() const { return end_; }
  bool append(std::string_view bytes);
  // Reads size bytes from offset (fewer at the end of the file). False when nothing could
  // be read or the file is not open.
  bool read(int64_t offset, int64_t size, std::string* out);
  // Writes what is buffered; on a failure the end goes back to what the file holds.
  Status flush();
  // The failure of the last flush that failed (ok when none has): what a write or an
  // append that answered false met.
  const Status& lastError() const { return lastError_; }
  // Drops what is buffered, unwritten.
  void discardPending();
  size_t bufferedBytes() const { return held_.size() + pending_.size(); }
  // The append buffer, grown once, serves one file after another: a file set aside lends
  // it to `spare` (an empty string), keeping what it buffers beside it (each byte moved
  // there once), and a file taken up again borrows it back to append behind those bytes.
  void lendBuffer(std::string& spare);
  void borrowBuffer(std::string& spare);
  // flush(), then the file's data to the disk when anything was written since the last.
  Status sync();
  // For flushes of many files at once (Env::syncFiles, with flush() as the step that
  // writes the file): the file when something is buffered for it or was written to it
  // since its last sync, else null; synced() records that it went to the disk.
  File* fileToSync() { return unsynced_ || bufferedBytes() > 0 ? file_.get() : nullptr; }
  void synced() { unsynced_ = false; }

 private:
  std::unique_ptr<File> file_;
  Status lastError_;
  bool unsynced_ = false;
  int64_t end_ = 0;  // the file's end including what is buffered
  // Unwritten bytes: held_ (kept while the file was set aside, see lendBuffer) and then
  // pending_ (the append buffer), together just before end_.
  std::string held_;
  std::string pending_;
};

}  // namespace kobs
