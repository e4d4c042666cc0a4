// Scratch files of the import.
#include "import/scratch_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kobs {

namespace {

// The held text as the bytes under a LineSource: one piece.
class HeldBytes final : public ByteSource {
 public:
  // Keeps a reference to the view, not a copy, so the one reader built over it sees whatever text
  // rewind() last assigned to heldText_.
  explicit HeldBytes(const std::string_view& text) : text_(text) {}
  bool next(std::string_view* piece) override {
    if (taken_ || text_.empty()) return false;
    taken_ = true;
    *piece = text_;
    return true;
  }
  const Status& status() const override { return status_; }
  uint64_t diskPosition(size_t used) const override { return used; }
  bool rewind() override {
    taken_ = false;
    return true;
  }

 private:
  const std::string_view& text_;
  bool taken_ = false;
  Status status_;
};

}  // namespace

ScratchFile::ScratchFile(Env& env, std::string path) : env_(env), path_(std::move(path)) {
  // Left by a run that was killed, or placed there by someone: the name is freed first.
  Status removed = env_.removeFile(path_);
  // ENOENT only means there was nothing to remove; any other failure to remove becomes the status
  // and no file is created.
  status_ = removed || removed.code() == ENOENT ? env_.openFile(path_, OpenMode::kCreateNew, &file_) : removed;
  if (!status_) file_.reset();
}

ScratchFile::~ScratchFile() {
  if (!file_) return;
  // The reader and writer work through the raw file pointer, so they go before the file, which is
  // closed before its name is removed.
  reader_.reset();
  writer_.reset();
  file_.reset();
  env_.removeFile(path_);
}

// Takes all of the bytes or none: on false the buffer is unchanged and the caller must write them
// another way.
bool ScratchFile::hold(std::string_view bytes, bool lineEnd) {
  const size_t size = heldSize_ + bytes.size() + (lineEnd ? 2 : 0);
  if (spilled_ || size > kHeldBytes) return false;
  if (size > heldCapacity_) {
    // Doubles from at least 4096: with a capacity of 4096 and 10000 bytes needed, it goes to 8192,
    // then 16384.
    size_t capacity = std::max<size_t>(heldCapacity_ * 2, 4096);
    while (capacity < size) capacity *= 2;
    capacity = std::min(capacity, kHeldBytes);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (heldSize_ > 0) std::memcpy(grown.get(), held_.get(), heldSize_);
    held_ = std::move(grown);
    heldCapacity_ = capacity;
  }
  if (!bytes.empty()) std::memcpy(held_.get() + heldSize_, bytes.data(), bytes.size());
  heldSize_ += bytes.size();
  if (lineEnd) {
    held_[heldSize_++] = '\r';
    held_[heldSize_++] = '\n';
  }
  return true;
}

void ScratchFile::write(std::string_view bytes) {
  if (!file_ || hold(bytes)) return;
  if (!spilled_) {
    // Too long to hold: the text goes to the file from its start.
    writer_ = std::make_unique<SequentialWriter>(file_.get(), 0);
    writer_->write(held_.get(), heldSize_);
    heldSize_ = 0;
    spilled_ = true;
  }
  writer_->write(bytes.data(), bytes.size());
}

void ScratchFile::writeLine(std::string_view text) {
  // A line that does not fit with its CR LF may still fit without it: at 65530 bytes held, 5 more
  // make 65535 in memory, and the CR LF then moves everything to the file.
  if (file_ && hold(text, true)) return;
  write(text);
  write("\r\n");
}

bool ScratchFile::empty() {
  if (!file_) return false;
  writer_.reset();
  heldSize_ = 0;
  spilled_ = false;
  status_ = Status::ok();
  return true;
}

LineSource& ScratchFile::rewind() {
  if (!spilled_) {
    heldText_ = std::string_view(held_.get(), heldSize_);
    if (!heldReader_) heldReader_ = std::make_unique<LineSource>(std::make_unique<HeldBytes>(heldText_));
    heldReader_->rewind();
    return *heldReader_;
  }
  uint64_t written = 0;
  if (writer_) {
    Status st = writer_->flush();
    // The first failure is kept; a later one does not replace it.
    if (status_ && !st) status_ = st;
    written = writer_->position();
  }
  if (!reader_) {
    auto bytes = std::make_unique<FileBytes>(file_.get(), 0, 1 << 16);
    bytes_ = bytes.get();
    reader_ = std::make_unique<LineSource>(std::move(bytes));
  } else {
    reader_->rewind();
  }
  // Set on each rewind, since the reader is reused while the length of the text changes.
  bytes_->setEnd(written);
  return *reader_;
}

}  // namespace kobs
