// Reading, appending and compacting the upload list (see upload_list.h).
#include "outgoing/upload_list.h"

#include <memory>

#include "outgoing/outgoing_paths.h"
#include "platform/buffered_io.h"
#include "platform/dos_path.h"
#include "text/record_helpers.h"
#include "text/sjis.h"
#include "users/user_paths.h"

namespace kobs {

namespace {

constexpr size_t kEntryLines = 4;

// One line of the list: its first 79 bytes, trimmed; the rest of a longer line is skipped.
bool readListLine(SequentialReader& reader, std::string* line) {
  std::string piece;
  if (!reader.readLine(&piece, kUploadLineBytes)) return false;
  *line = piece;
  while (!piece.empty() && piece.back() != '\n' && reader.readLine(&piece, 4096)) {
  }
  trimLine(*line);
  return true;
}

std::string listPathOf(const ComposeContext& context) { return uploadListPath(context.user.fileStem); }

void appendLine(std::string& out, std::string_view line) {
  out += cutAtCharacter(line, kUploadLineBytes);
  out += "\r\n";
}

std::string formatEntry(const UploadEntry& entry) {
  std::string out;
  appendLine(out, entry.kind);
  appendLine(out, entry.target);
  appendLine(out, entry.detail);
  appendLine(out, entry.path);
  return out;
}

}  // namespace

std::string cutAtCharacter(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  size_t end = 0;
  while (end < bytes) {
    size_t step = (isSjisLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size()) ? 2 : 1;
    if (end + step > bytes) break;
    end += step;
  }
  return std::string(text.substr(0, end));
}

Status readUploadList(Env& env, const std::string& listPath, std::vector<UploadEntry>* entries) {
  entries->clear();
  std::unique_ptr<File> file;
  if (!env.fileExists(listPath)) return Status::ok();
  if (Status st = env.openFile(listPath, OpenMode::kRead, &file); !st) return st;
  SequentialReader reader(file.get(), 0, 1 << 16);
  std::string lines[kEntryLines];
  while (readListLine(reader, &lines[0])) {
    for (size_t k = 1; k < kEntryLines; ++k) {
      if (!readListLine(reader, &lines[k])) lines[k].clear();
    }
    // Blank lines at the end (or a final Ctrl-Z, which trims away) are no entry.
    if (lines[0].empty() && lines[1].empty() && lines[2].empty() && lines[3].empty()) continue;
    entries->push_back(UploadEntry{lines[0], lines[1], lines[2], lines[3]});
  }
  return reader.status();
}

int32_t messageNumberOf(std::string_view path) {
  size_t sep = lastPathSeparator(path);
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  return static_cast<int32_t>(leadingNumber(name, 9));
}

std::string formatUploadEntry(std::string_view header, std::string_view path) {
  std::string out;
  for (size_t k = 0; k < kEntryLines - 1; ++k) {
    size_t end = header.find("\r\n");
    appendLine(out, header.substr(0, end));
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
  }
  appendLine(out, path);
  return out;
}

int queueRequest(ComposeContext& context, std::string_view header, const std::string& path) {
  std::unique_ptr<File> file;
  if (!context.env.openFile(listPathOf(context), OpenMode::kReadWriteCreate, &file)) return -1;
  uint64_t at = seekAppend(*file);
  std::string entry = formatUploadEntry(header, path);
  // On the disk before the reader says it is queued. A part of the entry would put every
  // later one out of step for the macro, so a failed write or flush takes it back.
  if (!file->writeAt(at, entry.data(), entry.size()) || !file->sync()) {
    (void)file->truncate(at);
    return -1;
  }
  return 0;
}

Status compactUploadList(ComposeContext& context) {
  Env& env = context.env;
  const std::string listPath = listPathOf(context);
  const std::string work = compactionWorkPath(context.config);
  std::vector<UploadEntry> entries;
  if (Status st = readUploadList(env, listPath, &entries); !st) return st;

  std::string kept;
  for (const UploadEntry& entry : entries) {
    if (env.fileExists(entry.path)) kept += formatEntry(entry);
  }
  if (kept.empty() && !entries.empty()) kept = formatEntry(entries.back());

  // A work file left by a compaction cut short is ours to replace.
  if (env.fileExists(work)) env.removeFile(work);
  std::unique_ptr<File> file;
  if (Status st = env.openFile(work, OpenMode::kCreateNew, &file); !st) return st;
  Status st = file->writeAt(0, kept.data(), kept.size());
  if (st) st = file->sync();
  file.reset();
  if (st) st = env.renameFile(work, listPath);
  if (!st) env.removeFile(work);
  return st;
}

bool messageFileExists(Env& env, const std::string& path) {
  return env.anyFileMatches(path) || env.anyFileMatches(path + ".*");
}

}  // namespace kobs
