// Scratch files of the import.
#include "import/scratch_file.h"

namespace kobs {

ScratchFile::ScratchFile(Env& env, std::string path) : env_(env), path_(std::move(path)) {
  if (!env_.openFile(path_, OpenMode::kCreateTruncate, &file_)) {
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
  if (writer_) writer_->flush();
  writer_ = std::make_unique<SequentialWriter>(file_.get(), 0);
  return file_->truncate(0).isOk();
}

LineSource& ScratchFile::rewind() {
  if (writer_) writer_->flush();
  if (!reader_) {
    reader_ = std::make_unique<LineSource>(file_.get(), 0, 1 << 16);
  } else {
    reader_->rewind();
  }
  return *reader_;
}

}  // namespace kobs
