// The one place that names the files of the notes store, all in the log directory (#log, a
// prefix ending in a backslash): the catalogue, each board's three files, the sort's
// temporary file, the lock, the unsorted mark, and the work files of the rebuilds.
#pragma once

#include <string>

#include "config/config.h"

namespace kobs {

class StorePaths {
 public:
  explicit StorePaths(std::string logDir) : logDir_(std::move(logDir)) {}
  explicit StorePaths(const Config& config) : logDir_(config.logDir) {}

  const std::string& logDir() const { return logDir_; }

  std::string catalog() const { return logDir_ + "notefile.kob"; }
  // The catalogue's copy while a record inside it changes.
  std::string catalogWork() const { return logDir_ + "notefile.tmp"; }
  // Held by the one kobs that uses the store.
  std::string lock() const { return logDir_ + "kobs.lck"; }
  // The record sort's run file.
  std::string sortTemp() const { return logDir_ + "kobstmps.tmp"; }

  // A board's files, from the file name of its catalogue record.
  std::string indexFile(const std::string& fileName) const { return logDir_ + fileName + "i.kob"; }
  std::string noteFile(const std::string& fileName) const { return logDir_ + fileName + "n.kob"; }
  std::string textFile(const std::string& fileName) const { return logDir_ + fileName + "r.kob"; }
  // Present while the board's index or note file holds records appended behind its sorted
  // part; a board opened with it present is sorted first.
  std::string unsortedMark(const std::string& fileName) const { return logDir_ + fileName + "u.tmp"; }

  // Work files that replace a board's files (store/board_replacement.h), beside them: the
  // rebuild's copies and the sort's sorted files.
  std::string rebuildIndex(const std::string& fileName) const { return logDir_ + fileName + "i.tmp"; }
  std::string rebuildNote(const std::string& fileName) const { return logDir_ + fileName + "n.tmp"; }
  std::string rebuildText(const std::string& fileName) const { return logDir_ + fileName + "r.tmp"; }
  // Present while a board's work files are complete and on the disk and are being renamed
  // over the board's files.
  std::string replacementMark(const std::string& fileName) const { return logDir_ + fileName + "c.tmp"; }
  // A wildcard pattern that matches all of them and the unsorted mark (and perhaps other
  // names); "*" for the fileName matches every board's.
  std::string rebuildAny(const std::string& fileName) const { return logDir_ + fileName + "?.tmp"; }
  // Work files of the in-reader rebuild of one board.
  std::string reindexIndexTemp() const { return logDir_ + "kobtempi.tmp"; }
  std::string reindexNoteTemp() const { return logDir_ + "kobtempn.tmp"; }
  // Present while the two work files above are complete and on their way in place of a
  // board's index and note files; it names the board.
  std::string reindexCommitMark() const { return logDir_ + "kobtempc.tmp"; }

 private:
  std::string logDir_;
};

}  // namespace kobs
