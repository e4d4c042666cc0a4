// Screen files (see screen_file.h).
#include "pager/screen_file.h"

#include <cerrno>
#include <cstdio>

#include "text/sjis.h"

namespace kobs {

namespace {

// Lines are gathered up to this size before they go to the file in one write.
constexpr size_t kWritePiece = 256 * 1024;
constexpr size_t kHeaderLineBytes = 97;
// How many names of one kind are tried before creating gives up.
constexpr int kNameTries = 10000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The line cut to `width` bytes; a cut through a double-byte character would leave its lead
// byte alone at the end, so that byte becomes a blank.
std::string cutOnCharacter(std::string_view line, size_t width) {
  std::string cut(cutToWidth(line, width));
  if (line.size() > cut.size() && sjisByteType(cut, static_cast<long>(width) - 1) == kSjisLead) cut.back() = ' ';
  return cut;
}

}  // namespace

std::string screenFilePath(const Config& config, std::string_view name) {
  return config.tempDir + std::string(name);
}

std::string nextScreenFileName(std::string_view name) {
  size_t dot = name.rfind('.');
  std::string_view stem = name.substr(0, dot == std::string_view::npos ? name.size() : dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  // The number at the end of the stem counts up, keeping its width ("kobs0009" ->
  // "kobs0010"); a stem without one gets 1.
  size_t digits = stem.size();
  while (digits > 0 && isDigit(stem[digits - 1])) --digits;
  std::string_view base = stem.substr(0, digits);
  std::string_view number = stem.substr(digits);
  if (number.empty()) return std::string(base) + "1" + std::string(extension);
  std::string next(number);
  size_t i = next.size();
  while (i > 0 && next[i - 1] == '9') next[--i] = '0';
  if (i == 0) {
    // Names keep to eight characters before the extension, as the temporary files of DOS did.
    if (base.size() + next.size() >= 8) return std::string();
    next.insert(next.begin(), '1');
  } else {
    ++next[i - 1];
  }
  return std::string(base) + next + std::string(extension);
}

Status removeScreenFile(Env& env, const Config& config, const ViewFile& view) {
  if (view.name.empty()) return Status::ok();
  Status s = env.removeFile(screenFilePath(config, view.name));
  if (!s && s.code() == ENOENT) return Status::ok();
  return s;
}

ScreenFileWriter::ScreenFileWriter(Env& env, const Config& config) : env_(env), config_(config) {}

ScreenFileWriter::~ScreenFileWriter() {
  if (file_) abandon();
}

Status ScreenFileWriter::create(std::string_view wanted) {
  if (file_) abandon();
  std::string name(wanted);
  for (int i = 0; i < kNameTries && !name.empty(); ++i) {
    Status s = env_.openFile(screenFilePath(config_, name), OpenMode::kCreateNew, &file_);
    if (s) {
      name_ = name;
      pending_.clear();
      written_ = 0;
      lineCount_ = 0;
      failure_ = Status::ok();
      return s;
    }
    if (s.code() != EEXIST) return s;
    name = nextScreenFileName(name);
  }
  return Status::error(EEXIST, "no free screen file name for " + std::string(wanted));
}

Status ScreenFileWriter::replace(const ViewFile& view) {
  if (view.name.empty()) return create(kReaderScreenFile);
  Status removed = removeScreenFile(env_, config_, view);
  if (!removed) return removed;
  return create(view.name);
}

void ScreenFileWriter::addHeaderLine(std::string_view line) {
  pending_.append(cutOnCharacter(line, kHeaderLineBytes));
  pending_.append("\r\n");
  ++lineCount_;
  if (pending_.size() >= kWritePiece) failure_ = flushPending();
}

void ScreenFileWriter::addBodyLine(std::string_view line) {
  std::string row = cutOnCharacter(line, kBodyLineBytes);
  row.resize(kBodyLineBytes, ' ');
  pending_.append(row);
  pending_.append("\r\n");
  ++lineCount_;
  if (pending_.size() >= kWritePiece) failure_ = flushPending();
}

void ScreenFileWriter::addLines(std::string_view bytes, int32_t lines) {
  pending_.append(bytes);
  lineCount_ += lines;
  if (pending_.size() >= kWritePiece) failure_ = flushPending();
}

Status ScreenFileWriter::flushPending() {
  if (!failure_) return failure_;
  if (!file_) return Status::error(EBADF, "screen file not created");
  if (pending_.empty()) return Status::ok();
  Status s = file_->writeAt(written_, pending_.data(), pending_.size());
  if (s) {
    written_ += pending_.size();
    pending_.clear();
  }
  return s;
}

Status ScreenFileWriter::finish(ViewFile& view) {
  Status s = flushPending();
  if (!s) {
    abandon();
    return s;
  }
  file_.reset();
  view.name = name_;
  view.lineCount = lineCount_;
  // Unique across all views, so no two writes of the same name are taken for one another.
  static uint32_t writes = 0;
  view.revision = ++writes;
  return Status::ok();
}

void ScreenFileWriter::abandon() {
  file_.reset();
  if (!name_.empty()) env_.removeFile(screenFilePath(config_, name_));
  pending_.clear();
}

}  // namespace kobs
