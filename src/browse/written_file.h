// Writing the files the article display and export make: the screen file, a saved article,
// a message file. A file is written whole under a work name beside it, created new and
// owner-only without following links, and then renamed over the real name, so that a
// failed write leaves what was there before (or nothing), never a part, and a link that
// someone placed under the name is replaced rather than followed.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"

namespace kobs {

// One file being replaced: create() makes the work file, commit() writes it and renames it
// over the file. A replacement that is not committed leaves no work file behind.
class FileReplacement {
 public:
  FileReplacement(Env& env, std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  Status create();
  // With sync, the data is flushed to the disk before the rename (a saved article); a
  // screen file needs no such care.
  Status commit(const std::string& contents, bool sync);

 private:
  Env& env_;
  std::string path_;
  std::string work_;
  std::unique_ptr<File> file_;
};

// create() and commit() in one.
Status replaceFileWith(Env& env, const std::string& path, const std::string& contents, bool sync);

// Appends contents at the end of the file (created when missing). With overEndMark, a final
// Ctrl-Z is overwritten. A failed append takes the file back to its length before.
Status appendToFile(Env& env, const std::string& path, const std::string& contents, bool overEndMark);

}  // namespace kobs
