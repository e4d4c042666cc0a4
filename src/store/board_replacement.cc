// The replacement of a board's files and its recovery. The mark's bytes are fixed: a mark
// cut short by a kill while it was written, or emptied by a power loss before its flush,
// differs from them and counts as no mark.
#include "store/board_replacement.h"

#include <cerrno>
#include <string_view>

namespace kobs {

namespace {

constexpr std::string_view kMarkText = "work files complete\r\n";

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
  std::string contents;
  return readWholeFile(env, mark, &contents).isOk() && contents == kMarkText;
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

Status BoardReplacement::create() {
  discard();
  for (Part& p : parts_) {
    Status st = env_.openFile(p.work, OpenMode::kCreateNew, &p.file);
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
  std::vector<std::unique_ptr<File>> marks(live.size());
  std::vector<File*> markFiles;
  for (size_t i = 0; i < live.size(); ++i) {
    Status st = env.openFile(live[i]->mark_, OpenMode::kCreateNew, &marks[i]);
    if (st) st = marks[i]->writeAt(0, kMarkText.data(), kMarkText.size());
    if (!st) {
      // Not a complete mark: its recovery would remove the work files, as here.
      if (marks[i]) {
        marks[i].reset();
        (void)env.removeFile(live[i]->mark_);
      }
      for (size_t j = 0; j < i; ++j) {
        marks[j].reset();
        (void)env.removeFile(live[j]->mark_);
      }
      for (BoardReplacement* r : live) fail(r, st);
      return first;
    }
    markFiles.push_back(marks[i].get());
  }
  Status st = env.syncFiles(markFiles);
  if (st) st = env.syncDirectoryOf(live.front()->mark_);
  marks.clear();
  if (!st) {
    for (BoardReplacement* r : live) {
      (void)env.removeFile(r->mark_);
      fail(r, st);
    }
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
