// The files of one open board of the notes store (index i.kob, note n.kob, text r.kob) with
// what the store knows of them: how much of each record file is in order, and the state of
// the board's unsorted mark.
//
// What must stay true: indexSorted and noteSorted never exceed their files' counts; records
// out of order exist only while unsortedMarked is set (the mark file exists), and they reach
// their file only once markSynced says the mark is on the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "store/record_file.h"
#include "store/text_file.h"

namespace kobs {

// What the store's user keeps with a board while the board's files stay open (the import's
// knowledge of what it appended): it goes with the board when the board is set aside and
// taken up again, and goes when the files are closed, so it never outlives what it describes.
// One user sets it (the log import), and knows its type.
struct BoardMemo {
  virtual ~BoardMemo() = default;
};

struct BoardFiles {
  std::string name;  // the board's file name; empty while no board is open
  bool wide = false;  // the records have the wide layout of a mailbox board
  RecordFile index;
  RecordFile note;
  TextFile text;
  int32_t indexSorted = 0;
  int32_t noteSorted = 0;
  bool unsortedMarked = false;  // the board's unsorted mark exists
  bool markSynced = false;      // and its directory entry is on the disk
  // The store's revision when the index file was opened or last changed (0: not open).
  uint64_t indexRevision = 0;
  // When the board was last set aside to be kept open (a count of set-asides), and how many
  // times it was since its files were opened.
  uint64_t setAsideAt = 0;
  int timesSetAside = 0;
  // Nothing was opened through it yet: it is as it was made, and can serve the next board.
  bool fresh = true;
  std::unique_ptr<BoardMemo> memo;  // null until the store's user gives one

  // What the three files hold in memory, not yet written.
  size_t bufferedBytes() const { return index.bufferedBytes() + note.bufferedBytes() + text.bufferedBytes(); }
  // All the memory they take: what is buffered and the record files' read caches.
  size_t memoryBytes() const { return bufferedBytes() + index.cachedBytes() + note.cachedBytes(); }
};

}  // namespace kobs
