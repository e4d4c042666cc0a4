// One user's read marks (stem + ".seq"), one board at a time: for each basenote read, the
// highest response read (0: only the basenote; 10000: dropped, never unread again). Each
// board visited has one contiguous block of records, sorted by basenote; a visited board
// without marks keeps a placeholder record (basenote 0, value 0), so that the block exists.
//
// A file that cannot be opened leaves the object closed: no board, getMark 0, setMark -1,
// no iteration. Damaged records read as what they hold; nothing can overrun.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "console/message_sink.h"
#include "platform/env.h"

namespace kobs {

// One record of the selected board's block, as its numbers read.
struct ReadMark {
  int32_t basenote = 0;
  int32_t value = 0;
};

class SeqFile {
 public:
  explicit SeqFile(Env& env);
  ~SeqFile();
  SeqFile(const SeqFile&) = delete;
  SeqFile& operator=(const SeqFile&) = delete;

  // Closes the file and forgets its name.
  void clear();
  // The path of the read-mark file, set before open (readMarkPath of the user's stem).
  void setFilename(const std::string& path) { filename_ = path; }
  const std::string& filename() const { return filename_; }
  // Where open() reports a file it cannot open (the console unless the caller says
  // otherwise). The sink must outlive its use here.
  void setMessageSink(MessageSink& sink) { messages_ = &sink; }

  // Opens (creating when missing) the file; no board is selected afterwards. On failure
  // prints "Can't open '%s' file.\n" and returns 0; else 1.
  int open();
  void close();
  bool isOpen() const { return seq_flag_ != 0; }
  int32_t recordCount() const { return seq_max_; }

  // Makes the board current, creating its placeholder when it has no block yet. Does
  // nothing when the file is not open or the name is longer than 36 bytes.
  void setBoard(const std::string& board);
  const std::string& boardname() const { return boardname_; }

  // The read-up-to value of the basenote in the current board; 0 without a record.
  int32_t getMark(int32_t basenote);
  // Records that the basenote has been read up to response `value`; a mark never goes
  // down, except that -1 resets it to 0. Returns the value before, or -1 when there was no
  // record (also when the file is not open or no board is selected).
  int32_t setMark(int32_t basenote, int32_t value);

  // The whole file's records in one read, for a pass over every board at once (the board
  // list); empty when the file is not open or cannot be read.
  std::string allRecords();

  // The current board's records in order: 1 and the record, or 0 behind the last.
  int firstMark(int32_t* basenote, int32_t* value);
  int nextMark(int32_t* basenote, int32_t* value);
  // The selected board's records in file order (ascending basenote), kept in memory while
  // the board is selected so that a pass over every basenote of a board costs no reads.
  // Empty when no board is selected.
  const std::vector<ReadMark>& boardMarks() const { return block_; }

 private:
  // Reads the block from blockFirst_ on into block_, setting blockEnd_.
  void loadBlock();
  // Sorts a new record into the file; false when the file could not be replaced.
  bool insertRecord(const std::string& record);
  bool selected() const { return seq_flag_ != 0 && blockFirst_ >= 0; }

  Env& env_;
  MessageSink* messages_ = &consoleMessages();
  std::string filename_;
  std::string boardname_;
  std::string paddedBoard_;
  std::unique_ptr<File> file_;
  int seq_flag_ = 0;
  int32_t seq_max_ = 0;
  int32_t position_ = -1;
  int32_t blockFirst_ = -1;
  int32_t blockEnd_ = -1;
  std::vector<ReadMark> block_;  // records blockFirst_ .. blockEnd_ - 1
};

// Moves the mark of basenote oldNumber of the board to newNumber in every registered user's
// read-mark file, keeping its value and the sorted order; users without that mark, and
// users whose files cannot be opened, are left alone (nothing is written or created). The
// first failure to read or replace a user's file is the answer; the other users are still
// done.
Status renumberReadMarks(Env& env, const Config& config, const std::string& board, int32_t oldNumber,
                         int32_t newNumber);

}  // namespace kobs
