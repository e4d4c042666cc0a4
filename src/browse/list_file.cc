// The screen file of a list, written a megabyte at a time.
#include "browse/list_file.h"

#include <algorithm>

#include "text/sjis.h"

namespace kobs {

namespace {

constexpr size_t kWriteBytes = size_t{1} << 20;

// The length of the longest start of the text that fits `width` bytes without cutting a
// double-byte character in two.
size_t fittingLength(std::string_view text, size_t width) {
  if (isPrintableAscii(text.substr(0, width))) return std::min(text.size(), width);
  size_t i = 0;
  while (i < text.size() && i < width) {
    size_t n = isSjisLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + n > width || i + n > text.size()) break;
    i += n;
  }
  return i;
}

}  // namespace

void putColumn(std::string& out, std::string_view text, size_t width) {
  size_t n = std::min(text.size(), width);
  // Most columns are plain ASCII: copied as they stand.
  if (isPrintableAscii(text.substr(0, n))) {
    out.append(text.substr(0, n));
    out.append(width - n, ' ');
    return;
  }
  n = fittingLength(text, width);
  size_t start = out.size();
  out.append(text.substr(0, n));
  for (size_t i = start; i < out.size(); ++i) {
    if (out[i] == '\t') out[i] = ' ';
  }
  out.append(width - n, ' ');
}

ListFile::ListFile(Env& env, const std::string& path) {
  (void)env.removeFile(path);  // the screen file of the page shown before
  std::unique_ptr<File> f;
  if (env.openFile(path, OpenMode::kCreateNew, &f)) file_ = std::move(f);
}

void ListFile::header(std::string_view text) {
  pending_.append(text.substr(0, fittingLength(text, kHeaderLineBytes)));
  pending_ += "\r\n";
  ++lines_;
  flushIfFull();
}

void ListFile::body(std::string_view text) {
  putColumn(pending_, text, kBodyLineBytes);
  pending_ += "\r\n";
  ++lines_;
  flushIfFull();
}

void ListFile::endBody() {
  size_t n = pending_.size() - bodyStart_;
  if (n != kBodyLineBytes) {
    std::string row = pending_.substr(bodyStart_);
    pending_.resize(bodyStart_);
    putColumn(pending_, row, kBodyLineBytes);
  }
  pending_ += "\r\n";
  ++lines_;
  flushIfFull();
}

void ListFile::flushIfFull() {
  if (pending_.size() < kWriteBytes) return;
  if (file_ && !failed_) failed_ = !file_->writeAt(written_, pending_.data(), pending_.size());
  written_ += pending_.size();
  pending_.clear();
}

bool ListFile::finish() {
  if (!file_) return false;
  if (!failed_ && !pending_.empty()) failed_ = !file_->writeAt(written_, pending_.data(), pending_.size());
  written_ += pending_.size();
  pending_.clear();
  return !failed_;
}

}  // namespace kobs
