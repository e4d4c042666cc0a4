// Whole-file helpers over any Env.
#include "platform/env.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/dos_path.h"

namespace kobs {

// Copies in chunks of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928. The buffer is
// never larger than n, and for n of 0 nothing is read. *copied grows only after a chunk is
// written, so after a failure it counts the chunks that were written whole.
Status File::copyTo(uint64_t offset, uint64_t n, File& to, uint64_t toOffset, uint64_t* copied) {
  std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(n, 1 << 16)));
  *copied = 0;
  while (*copied < n) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), n - *copied));
    size_t got = 0;
    Status st = readAt(offset + *copied, buf.data(), want, &got);
    if (!st) return st;
    // The source ended early. That is no failure, so a caller that needs all n bytes must check
    // *copied.
    if (got == 0) break;
    st = to.writeAt(toOffset + *copied, buf.data(), got);
    if (!st) return st;
    *copied += got;
  }
  return Status::ok();
}

// Stops at the first piece that fails; the pieces before it stay written.
Status File::writePiecesAt(uint64_t offset, const std::vector<std::string_view>& pieces) {
  for (std::string_view piece : pieces) {
    Status st = writeAt(offset, piece.data(), piece.size());
    if (!st) return st;
    offset += piece.size();
  }
  return Status::ok();
}

namespace {

// An open File read from its start onwards.
class FileInput final : public InputStream {
 public:
  explicit FileInput(std::unique_ptr<File> file) : file_(std::move(file)) {}
  Status read(void* buf, size_t n, size_t* got) override {
    Status st = file_->readAt(offset_, buf, n, got);
    // Moves on by the bytes read, not by n, so a short read skips nothing.
    offset_ += *got;
    return st;
  }
  bool knownSize(uint64_t* bytes) override { return file_->size(bytes).isOk(); }

 private:
  std::unique_ptr<File> file_;
  uint64_t offset_ = 0;
};

}  // namespace

Status Env::openInput(const std::string& path, std::unique_ptr<InputStream>* in) {
  std::unique_ptr<File> file;
  Status st = openFile(path, OpenMode::kRead, &file);
  if (!st) return st;
  *in = std::make_unique<FileInput>(std::move(file));
  return st;
}

std::string Env::hostPath(const std::string& path) { return dosToHostSeparators(path); }

Status Env::syncFiles(const std::vector<File*>& files, const std::function<Status(size_t)>& writeFirst) {
  // All steps run before the first flush, so a failed step leaves every file unflushed. An empty
  // writeFirst, as the one-argument overload passes, skips this loop.
  for (size_t i = 0; writeFirst && i < files.size(); ++i) {
    if (Status st = writeFirst(i); !st) return st;
  }
  for (File* f : files) {
    if (Status st = f->sync(); !st) return st;
  }
  return Status::ok();
}

std::unique_ptr<JobBehind> Env::runBehind(std::function<void()> job) {
  job();
  // The job has already run, so the base class, whose wait does nothing, is answer enough.
  return std::make_unique<JobBehind>();
}

Status Env::syncDirectoryOf(const std::string&) { return Status::ok(); }

Status readWholeFile(Env& env, const std::string& path, std::string* contents) {
  std::unique_ptr<File> file;
  Status st = env.openFile(path, OpenMode::kRead, &file);
  if (!st) return st;
  return readWholeFile(*file, contents);
}

Status readWholeFile(File& file, std::string* contents) {
  uint64_t size = 0;
  Status st = file.size(&size);
  if (!st) return st;
  contents->assign(static_cast<size_t>(size), '\0');
  size_t have = 0;
  // got starts at 1 only to enter the loop. A read of 0 bytes ends it, which covers a file that
  // shrank after its size was taken; a failed read leaves before have is advanced.
  for (size_t got = 1; have < contents->size() && got > 0; have += got) {
    st = file.readAt(have, contents->data() + have, contents->size() - have, &got);
    if (!st) break;
  }
  // Cuts off the zero bytes that no read filled, after a failure too.
  contents->resize(have);
  return st;
}

Status writeWholeFile(Env& env, const std::string& path, const std::string& contents) {
  std::unique_ptr<File> file;
  Status st = env.openFile(path, OpenMode::kCreateTruncate, &file);
  if (!st) return st;
  return file->writeAt(0, contents.data(), contents.size());
}

}  // namespace kobs

namespace kobs {

Status replaceWholeFile(Env& env, const std::string& path, const std::string& workPath, std::string_view contents) {
  Status st = env.removeFile(workPath);
  // A missing work file is the usual case; any other failure means the name is still taken, and
  // kCreateNew would refuse it.
  if (!st && st.code() != ENOENT) return st;
  std::unique_ptr<File> work;
  st = env.openFile(workPath, OpenMode::kCreateNew, &work);
  if (!st) return st;
  st = work->writeAt(0, contents.data(), contents.size());
  // The contents must be on the disk before the rename, or a crash could leave path naming a file
  // without them.
  if (st) st = work->sync();
  // Closes the work file before it is renamed or removed.
  work.reset();
  if (st) st = env.renameFile(workPath, path);
  if (!st) {
    (void)env.removeFile(workPath);
    return st;
  }
  return env.syncDirectoryOf(path);
}

}  // namespace kobs
