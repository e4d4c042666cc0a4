// Whole-file writes by rename, and appends that undo themselves on failure.
#include "browse/written_file.h"

#include <cerrno>
#include <memory>

#include "text/record_helpers.h"

namespace kobs {

namespace {

// The work file beside a file; its own name can never be one the program chooses for a
// file of its own.
std::string workName(const std::string& path) { return path + "~new"; }

}  // namespace

Status replaceFileWith(Env& env, const std::string& path, const std::string& contents, bool sync) {
  std::string work = workName(path);
  // A work file left by a run that was cut short (or a link placed there) goes first.
  Status st = env.removeFile(work);
  if (!st && st.code() != ENOENT) return st;
  std::unique_ptr<File> file;
  st = env.openFile(work, OpenMode::kCreateNew, &file);
  if (!st) return st;
  st = file->writeAt(0, contents.data(), contents.size());
  if (st && sync) st = file->sync();
  file.reset();
  if (st) st = env.renameFile(work, path);
  if (!st) (void)env.removeFile(work);
  return st;
}

Status appendToFile(Env& env, const std::string& path, const std::string& contents, bool overEndMark) {
  std::unique_ptr<File> file;
  Status st = env.openFile(path, OpenMode::kReadWriteCreate, &file);
  if (!st) return st;
  uint64_t length = 0;
  st = file->size(&length);
  if (!st || contents.empty()) return st;
  uint64_t at = overEndMark ? seekAppend(*file) : length;
  // Over an end mark, the bytes behind the mark go first and the mark is overwritten last,
  // so that a failure before that leaves the mark where it was.
  size_t head = at < length ? 1 : 0;
  st = file->writeAt(at + head, contents.data() + head, contents.size() - head);
  if (st) st = file->sync();
  if (st && head > 0) st = file->writeAt(at, contents.data(), head);
  if (st && head > 0) st = file->sync();
  // A failed append takes the file back to its old length.
  if (!st) (void)file->truncate(length);
  return st;
}

}  // namespace kobs
