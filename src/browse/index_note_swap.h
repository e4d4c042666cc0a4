// Putting new index and note files in place of a board's, so that a kill at any moment
// leaves the board's files as they were or as they are meant to be, never one new and one
// old.
//
// The steps: the new files are written into work files in the log directory (kobtempi.tmp,
// kobtempn.tmp; created new, owner-only, never through a link); both are flushed to the
// disk; a commit mark (kobtempc.tmp) naming the board is written and flushed; the work
// files are renamed over the index file, then the note file; the mark is removed.
// recoverIndexNoteSwap finishes the renames when the mark is there and removes the work
// files when it is not, so work files not known to be complete never replace anything.
//
//   IndexNoteSwap swap(env, paths, fileName);
//   if (!swap.create()) ...;
//   write into swap.indexFile(), swap.noteFile() ...;
//   if (!swap.commit()) ...;   // swap.needsRecovery(): the mark is there
// A swap neither committed nor discarded removes its work files when destroyed.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"
#include "store/store_paths.h"

namespace kobs {

class IndexNoteSwap {
 public:
  IndexNoteSwap(Env& env, const StorePaths& paths, std::string fileName);
  ~IndexNoteSwap();
  IndexNoteSwap(const IndexNoteSwap&) = delete;
  IndexNoteSwap& operator=(const IndexNoteSwap&) = delete;

  // Creates the two work files, empty; fails when one cannot be made (or something has its
  // name), removing the one made.
  Status create();
  File* indexFile() const { return index_.get(); }
  File* noteFile() const { return note_.get(); }

  // Flushes the work files, writes the mark and renames them in place. A failure before the
  // first rename leaves the board as it was and removes the work files; a failed rename
  // leaves the mark (needsRecovery) for recoverIndexNoteSwap to finish.
  Status commit();
  void discard();
  bool needsRecovery() const { return needsRecovery_; }

 private:
  Status writeMark();

  Env& env_;
  const StorePaths& paths_;
  std::string fileName_;
  std::unique_ptr<File> index_;
  std::unique_ptr<File> note_;
  bool created_ = false;
  bool needsRecovery_ = false;
};

// Finishes or undoes a swap cut short (see above). Ok when nothing was left over or all
// of it could be put right.
Status recoverIndexNoteSwap(Env& env, const StorePaths& paths);

}  // namespace kobs
