// Replacing a board's files with new ones so that a kill or a power loss at any moment
// leaves the board as it was or as it is meant to be, never mixed.
//
// The steps: the new contents are written into work files beside the board's files
// (created new, owner-only, never through a link); the work files are flushed to the disk;
// a commit mark (an empty file) is made and its directory flushed, saying that the work
// files are complete; the work files are renamed over the board's files in the order
// index, note, text; the mark is removed. recoverBoardFiles, run before anything reads or writes a board, finishes the
// renames when the mark is there and removes the work files when it is not, so a work file
// that was not recorded as complete (a stray or empty one) never replaces a board's file.
//
// Usage:
//   BoardReplacement r(env, paths, fileName, kBoardIndex | kBoardNote);
//   if (!r.create()) ...;            // the work files, empty
//   write into r.file(kBoardIndex), r.file(kBoardNote) ...;
//   if (!r.commit()) ...;            // report r's status; the board may need recovery
// A replacement neither committed nor discarded removes its work files when destroyed.
// Files of the board that the caller holds open still show the old contents after the
// renames: reopen them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "store/store_paths.h"

namespace kobs {

// The files of a board a replacement puts in place.
enum BoardFile : unsigned { kBoardIndex = 1, kBoardNote = 2, kBoardText = 4, kAllBoardFiles = 7 };

class BoardReplacement {
 public:
  BoardReplacement(Env& env, const StorePaths& paths, const std::string& fileName, unsigned files = kAllBoardFiles);
  ~BoardReplacement();
  BoardReplacement(const BoardReplacement&) = delete;
  BoardReplacement& operator=(const BoardReplacement&) = delete;

  // Creates the work files, empty. Fails when one cannot be made or a file of its name is
  // there already (the board's recovery removes those); the ones made are removed again.
  // `namesFree`: the caller has found no work file or mark of any case in the directory
  // (the whole store's look for "*?.tmp"), which spares a search of it for each name.
  Status create(bool namesFree = false);
  // The open work file for one of the board's files; null when that file is not replaced,
  // before create() and after commit() or discard().
  File* file(BoardFile which) const;
  // What the work files hold, in bytes.
  uint64_t bytes() const;

  // Puts the work files in place (commitBoardReplacements with this one alone).
  Status commit();
  // Removes the work files; the board keeps its files.
  void discard();

  // How the commit went: ok once the board's files are replaced. A failure before the first
  // rename leaves the board as it was, its work files removed; a failure of a rename leaves
  // the mark and the remaining work files for the board's recovery to finish.
  const Status& status() const { return status_; }
  bool needsRecovery() const { return needsRecovery_; }
  Env& env() const { return env_; }
  const std::string& fileName() const { return fileName_; }

 private:
  friend Status commitBoardReplacements(const std::vector<BoardReplacement*>& batch);
  struct Part {
    BoardFile which;
    std::string work;
    std::string target;
    std::unique_ptr<File> file;
  };

  Status renameInPlace();

  Env& env_;
  std::string fileName_;
  std::string mark_;
  bool namesFree_ = false;
  std::vector<Part> parts_;  // in the order of the renames
  bool created_ = false;
  size_t made_ = 0;  // work files created, the first of parts_
  bool needsRecovery_ = false;
  Status status_;
};

// Commits several boards' replacements with one wait for the disk for all their work files
// and one for the directory holding all their marks. Each replacement's status() says how it went; the answer is
// the first failure. All of them must come from the same Env and log directory.
Status commitBoardReplacements(const std::vector<BoardReplacement*>& batch);

// Finishes or undoes a replacement of the board's files that was cut short: with a complete
// commit mark the remaining work files are renamed in place, without one every work file
// goes. Ok when the board's files are whole and no work file or mark remains; a rename or
// removal that fails is answered and leaves the board's files as they are.
Status recoverBoardFiles(Env& env, const StorePaths& paths, const std::string& fileName);

}  // namespace kobs
