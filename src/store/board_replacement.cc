// The replacement of a board's files and its recovery. The mark is an empty file: its
// creation is one step, which a kill cannot cut in half, and the flush of the directory
// that holds it is all a power loss needs (no data of its own to wait for). A file of the
// mark's name that is not empty is no mark of this program's.
#include "store/board_replacement.h"

#include <cerrno>

namespace kobs {

namespace {

struct WorkName {
  BoardFile which;
  std::string work;
  std::string target;
};

// The work files of a board with the files they replace, in the order of the renames.
std::vector<WorkName> workNames(const StorePaths& paths, const std::string& fileName, unsigned files) {
  std::vector<WorkName> names;
  if (files & kBoardIndex) names.push_back({kBoardIndex, paths.rebuildIndex(fileName), paths.indexFile(fileName)});
  if (files & kBoardNote) names.push_back({kBoardNote, paths.rebuildNote(fileName), paths.noteFile(fileName)});
  if (files & kBoardText) names.push_back({kBoardText, paths.rebuildText(fileName), paths.textFile(fileName)});
  return names;
}

bool markIsComplete(Env& env, const std::string& mark) {
  if (!env.fileExists(mark)) return false;
  std::unique_ptr<File> file;
  uint64_t size = 1;
  return env.openFile(mark, OpenMode::kRead, &file).isOk() && file->size(&size).isOk() && size == 0;
}

Status removeIfThere(Env& env, const std::string& path) {
  Status st = env.removeFile(path);
  return st || st.code() == ENOENT ? Status::ok() : st;
}

}  // namespace

BoardReplacement::BoardReplacement(Env& env, const StorePaths& paths, const std::string& fileName, unsigned files)
    : env_(env), fileName_(fileName), mark_(paths.replacementMark(fileName)) {
  for (WorkName& n : workNames(paths, fileName, files)) {
    parts_.push_back({n.which, std::move(n.work), std::move(n.target), nullptr});
  }
}

BoardReplacement::~BoardReplacement() { discard(); }

Status BoardReplacement::create(bool namesFree) {
  discard();
  namesFree_ = namesFree;
  const OpenMode mode = namesFree ? OpenMode::kCreateNewMissing : OpenMode::kCreateNew;
  for (Part& p : parts_) {
    Status st = env_.openFile(p.work, mode, &p.file);
    if (!st) {
      discard();
      return status_ = st;
    }
    created_ = true;
    ++made_;
  }
  return status_ = Status::ok();
}

File* BoardReplacement::file(BoardFile which) const {
  for (const Part& p : parts_) {
    if (p.which == which) return p.file.get();
  }
  return nullptr;
}

uint64_t BoardReplacement::bytes() const {
  uint64_t total = 0;
  for (const Part& p : parts_) {
    uint64_t size = 0;
    if (p.file && p.file->size(&size).isOk()) total += size;
  }
  return total;
}

void BoardReplacement::discard() {
  if (!created_) return;
  // Removed in the reverse order of creation.
  for (size_t i = made_; i-- > 0;) {
    parts_[i].file.reset();
    (void)env_.removeFile(parts_[i].work);
  }
  made_ = 0;
  created_ = false;
}

Status BoardReplacement::commit() {
  (void)commitBoardReplacements({this});
  return status_;
}

Status BoardReplacement::renameInPlace() {
  for (Part& p : parts_) {
    Status st = env_.renameFile(p.work, p.target);
    if (!st) {
      needsRecovery_ = true;
      return Status::error(st.code(), st.message() + " (the board's recovery finishes it)");
    }
  }
  return Status::ok();
}

Status commitBoardReplacements(const std::vector<BoardReplacement*>& batch) {
  Status first;
  auto fail = [&first](BoardReplacement* r, const Status& st) {
    r->status_ = st;
    r->discard();
    if (first) first = st;
  };
  std::vector<BoardReplacement*> live;
  for (BoardReplacement* r : batch) {
    if (!r->created_) {
      fail(r, Status::error(EINVAL, "replace " + r->fileName_ + ": no work files"));
    } else {
      live.push_back(r);
    }
  }
  if (live.empty()) return first;
  Env& env = live.front()->env_;

  // 1. The work files reach the disk.
  std::vector<File*> files;
  for (BoardReplacement* r : live) {
    for (auto& p : r->parts_) files.push_back(p.file.get());
  }
  if (Status st = env.syncFiles(files); !st) {
    for (BoardReplacement* r : live) fail(r, st);
    return first;
  }
  for (BoardReplacement* r : live) {
    for (auto& p : r->parts_) p.file.reset();
  }

  // 2. The marks, on the disk with their directory entries, before any rename.
  Status st;
  size_t made = 0;
  for (; st && made < live.size(); ++made) {
    std::unique_ptr<File> mark;
    st = env.openFile(live[made]->mark_, live[made]->namesFree_ ? OpenMode::kCreateNewMissing : OpenMode::kCreateNew,
                      &mark);
    if (!st) break;
  }
  if (st) st = env.syncDirectoryOf(live.front()->mark_);
  if (!st) {
    // Marks that may not be on the disk: their recovery would remove the work files, as here.
    for (size_t j = 0; j < made; ++j) (void)env.removeFile(live[j]->mark_);
    for (BoardReplacement* r : live) fail(r, st);
    return first;
  }

  // 3. The renames; a board whose rename failed keeps its mark for its recovery.
  std::vector<BoardReplacement*> renamed;
  for (BoardReplacement* r : live) {
    // From here on the work files belong to the board's recovery.
    r->created_ = false;
    r->made_ = 0;
    r->status_ = r->renameInPlace();
    if (r->status_) {
      renamed.push_back(r);
    } else if (first) {
      first = r->status_;
    }
  }

  // 4. The renames on the disk before the marks go; a mark left behind with no work files
  // beside it is only removed by the recovery.
  if (!renamed.empty()) {
    st = env.syncDirectoryOf(renamed.front()->mark_);
    for (BoardReplacement* r : renamed) {
      if (!st) {
        r->status_ = st;
        r->needsRecovery_ = true;
      } else if (Status removed = env.removeFile(r->mark_); !removed) {
        r->needsRecovery_ = true;  // harmless: the next recovery removes it
      }
    }
    if (!st && first) first = st;
  }
  return first;
}

Status recoverBoardFiles(Env& env, const StorePaths& paths, const std::string& fileName) {
  const std::string mark = paths.replacementMark(fileName);
  const std::vector<WorkName> names = workNames(paths, fileName, kAllBoardFiles);
  if (markIsComplete(env, mark)) {
    for (const WorkName& n : names) {
      if (!env.fileExists(n.work)) continue;  // renamed already, or not part of it
      if (Status st = env.renameFile(n.work, n.target); !st) return st;
    }
    if (Status st = env.syncDirectoryOf(mark); !st) return st;
  } else {
    // Whatever has a work file's name goes, a link or an empty file too.
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
      if (Status st = removeIfThere(env, n->work); !st) return st;
    }
  }
  return removeIfThere(env, mark);
}

}  // namespace kobs
