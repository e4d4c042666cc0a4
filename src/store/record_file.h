// A fixed-length record file of the store opened through the Env, read and written by record
// number with buffering: appended records gather in a write-behind buffer (flushed in large
// writes, visible to reads meanwhile), records rewritten in place wait beside it, and reads
// go through a block cache that writes keep up to date, so an import's appends cost no read
// of earlier records and a search costs few system calls. flush() before anything else
// touches the file directly (the sort).
//
// What must stay true: nothing of this file reaches the disk before what the flush-first
// step (setFlushFirst) has put there, so that records never point at text or count records
// that a crash could have lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace kobs {

class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens (creating when missing) the file; the record count is its length / length, a
  // trailing partial record ignored. `mode` kCreateMissing makes the file afresh, for a
  // name the caller found missing whatever its case.
  Status open(Env& env, const std::string& path, size_t length, OpenMode mode = OpenMode::kReadWriteCreate);
  bool isOpen() const { return file_ != nullptr; }
  // Flushes and closes; the result of the flush.
  Status close();

  size_t length() const { return length_; }
  int32_t count() const { return count_; }

  // Record k into *out (exactly length bytes). False when k is outside 0 .. count - 1 or
  // the read failed.
  bool read(int32_t k, std::string* out);
  // The same as a view of the bytes where they are buffered or cached, without a copy:
  // valid until the next read, write or flush of this file.
  bool view(int32_t k, std::string_view* out);
  // Records first .. first + n - 1 (fewer at the end of the file) into *out, in one read
  // where they lie in the file, past the block cache: for passes over a whole file. False
  // when first is outside 0 .. count or the read failed.
  bool readRange(int32_t first, int32_t n, std::string* out);
  // Writes record k (exactly length bytes); k == count appends. False when k is outside
  // 0 .. count or the write failed.
  bool write(int32_t k, std::string_view record);

  // Writes what is buffered (after the flush-first step); on a failure the records that did
  // not reach the file are dropped and the count is what the file holds.
  Status flush();
  // The failure of the last flush or read that failed (ok when none has): what a write, an
  // append or a read that answered false met.
  const Status& lastError() const { return lastError_; }
  // Drops what is buffered, unwritten.
  void discardPending();
  // What is buffered: appended records and records rewritten in place.
  size_t bufferedBytes() const { return pending_.size() + rewrites_.size() * length_; }
  // flush(), then the file's data to the disk when anything was written since the last.
  Status sync();
  // For flushes of many files at once (Env::syncFiles, with flush() as the step that
  // writes the file): the file when something is buffered for it or was written to it
  // since its last sync, else null; synced() records that it went to the disk.
  File* fileToSync() { return unsynced_ || !pending_.empty() || !rewrites_.empty() ? file_.get() : nullptr; }
  void synced() { unsynced_ = false; }
  // Run before every flush that writes anything (the store flushes the files the records
  // point into first); at a commit on the thread that makes the flush (see Env::syncFiles),
  // so it touches only this board's files.
  void setFlushFirst(std::function<Status()> step) { flushFirst_ = std::move(step); }
  // Forgets cached blocks (after the file was changed behind this object) and rereads the
  // count from the file's length.
  void reload();
  // The memory the cached blocks take.
  size_t cachedBytes() const;
  File* file() { return file_.get(); }

 private:
  bool fillCache(int32_t k);

  std::unique_ptr<File> file_;
  Status lastError_;
  std::function<Status()> flushFirst_;
  bool unsynced_ = false;  // written since the last sync
  size_t length_ = 0;
  int32_t count_ = 0;
  // Records written to the file: [0, flushedCount_); the rest lie in pending_.
  int32_t flushedCount_ = 0;
  std::string pending_;
  // Records below flushedCount_ rewritten since the last flush.
  std::map<int32_t, std::string> rewrites_;
  // Blocks of records read from the file, the block used longest ago given up first: a
  // binary search keeps its first probes' blocks, so a search of a file a few blocks long
  // reads each block once.
  struct Block {
    int32_t first = 0;  // records [first, first + bytes.size() / length_)
    std::string bytes;
    uint64_t used = 0;  // when it was last read from (a count of reads)
  };
  Block* cachedBlock(int32_t k);
  std::vector<Block> cache_;
  uint64_t reads_ = 0;
};

}  // namespace kobs
