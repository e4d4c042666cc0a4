// Whole-file helpers over any Env.
#include "platform/env.h"

namespace kobs {

Status readWholeFile(Env& env, const std::string& path, std::string* contents) {
  std::unique_ptr<File> file;
  Status st = env.openFile(path, OpenMode::kRead, &file);
  if (!st) return st;
  uint64_t size = 0;
  st = file->size(&size);
  if (!st) return st;
  contents->assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  st = file->readAt(0, contents->data(), contents->size(), &got);
  contents->resize(got);
  return st;
}

Status writeWholeFile(Env& env, const std::string& path, const std::string& contents) {
  std::unique_ptr<File> file;
  Status st = env.openFile(path, OpenMode::kCreateTruncate, &file);
  if (!st) return st;
  return file->writeAt(0, contents.data(), contents.size());
}

}  // namespace kobs
