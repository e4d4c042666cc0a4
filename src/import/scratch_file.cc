// Scratch files of the import.
#include "import/scratch_file.h"

#include <cerrno>

namespace kobs {

ScratchFile::ScratchFile(Env& env, std::string path) : env_(env), path_(std::move(path)) {
  // Left by a run that was killed, or placed there by someone: the name is freed first.
  Status removed = env_.removeFile(path_);
  status_ = removed || removed.code() == ENOENT ? env_.openFile(path_, OpenMode::kCreateNew, &file_) : removed;
  if (!status_) {
    file_.reset();
    return;
  }
  writer_ = std::make_unique<SequentialWriter>(file_.get(), 0);
}

ScratchFile::~ScratchFile() {
  if (!file_) return;
  reader_.reset();
  writer_.reset();
  file_.reset();
  env_.removeFile(path_);
}

void ScratchFile::write(std::string_view bytes) {
  if (writer_) writer_->write(bytes.data(), bytes.size());
}

bool ScratchFile::empty() {
  if (!file_) return false;
  if (writer_) (void)writer_->flush();  // what it held is thrown away
  writer_ = std::make_unique<SequentialWriter>(file_.get(), 0);
  status_ = file_->truncate(0);
  return status_.isOk();
}

LineSource& ScratchFile::rewind() {
  if (writer_) {
    Status st = writer_->flush();
    if (status_ && !st) status_ = st;
  }
  if (!reader_) {
    reader_ = std::make_unique<LineSource>(file_.get(), 0, 1 << 16);
  } else {
    reader_->rewind();
  }
  return *reader_;
}

}  // namespace kobs
