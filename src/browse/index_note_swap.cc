// The swap of a board's index and note files, and its recovery.
#include "browse/index_note_swap.h"

#include <cerrno>

#include "text/sjis.h"

namespace kobs {

IndexNoteSwap::IndexNoteSwap(Env& env, const StorePaths& paths, std::string fileName)
    : env_(env), paths_(paths), fileName_(std::move(fileName)) {}

IndexNoteSwap::~IndexNoteSwap() {
  if (created_) discard();
}

Status IndexNoteSwap::create() {
  if (Status st = env_.openFile(paths_.reindexIndexTemp(), OpenMode::kCreateNew, &index_); !st) return st;
  if (Status st = env_.openFile(paths_.reindexNoteTemp(), OpenMode::kCreateNew, &note_); !st) {
    index_.reset();
    (void)env_.removeFile(paths_.reindexIndexTemp());
    return st;
  }
  created_ = true;
  return Status::ok();
}

void IndexNoteSwap::discard() {
  index_.reset();
  note_.reset();
  (void)env_.removeFile(paths_.reindexIndexTemp());
  (void)env_.removeFile(paths_.reindexNoteTemp());
  created_ = false;
}

Status IndexNoteSwap::writeMark() {
  std::unique_ptr<File> mark;
  Status st = env_.openFile(paths_.reindexCommitMark(), OpenMode::kCreateNew, &mark);
  std::string text = fileName_ + "\r\n";
  if (st) st = mark->writeAt(0, text.data(), text.size());
  if (st) st = mark->sync();
  if (!st) {
    mark.reset();
    (void)env_.removeFile(paths_.reindexCommitMark());
  }
  return st;
}

Status IndexNoteSwap::commit() {
  if (!created_) return Status::error(EINVAL, "swap of board " + fileName_ + " not created");
  Status st = index_->sync();
  if (st) st = note_->sync();
  if (st) st = writeMark();
  if (!st) {
    discard();
    return st;
  }
  index_.reset();
  note_.reset();
  created_ = false;
  // From here the mark says the new files are whole: whatever happens, they go in place.
  needsRecovery_ = true;
  if (st = env_.renameFile(paths_.reindexIndexTemp(), paths_.indexFile(fileName_)); !st) return st;
  if (st = env_.renameFile(paths_.reindexNoteTemp(), paths_.noteFile(fileName_)); !st) return st;
  needsRecovery_ = false;
  (void)env_.removeFile(paths_.reindexCommitMark());
  return Status::ok();
}

Status recoverIndexNoteSwap(Env& env, const StorePaths& paths) {
  const std::string markPath = paths.reindexCommitMark();
  if (!env.fileExists(markPath)) {
    // Work files that never were complete: the board kept its files.
    if (env.fileExists(paths.reindexIndexTemp())) (void)env.removeFile(paths.reindexIndexTemp());
    if (env.fileExists(paths.reindexNoteTemp())) (void)env.removeFile(paths.reindexNoteTemp());
    return Status::ok();
  }
  std::string text;
  if (Status st = readWholeFile(env, markPath, &text); !st) return st;
  std::string fileName = trimmed(text);
  if (fileName.empty() || fileName.size() > 7 || fileName.find_first_of("\\/:.") != std::string::npos) {
    return Status::error(EINVAL, "commit mark " + markPath + " names no board");
  }
  if (env.fileExists(paths.reindexIndexTemp())) {
    if (Status st = env.renameFile(paths.reindexIndexTemp(), paths.indexFile(fileName)); !st) return st;
  }
  if (env.fileExists(paths.reindexNoteTemp())) {
    if (Status st = env.renameFile(paths.reindexNoteTemp(), paths.noteFile(fileName)); !st) return st;
  }
  return env.removeFile(markPath);
}

}  // namespace kobs
