// Read marks: one block of records per board, found by a scan from the start and kept in
// memory while the board is selected; marks looked up by binary search within the block
// (the block is sorted by basenote), new marks sorted into their place with
// insertLastRecord and the whole file then replaced through a renamed copy, after which
// the block is read again as the file now holds it.
//
// What must stay true: records are 52 bytes at index * 52, the file stays in text order, a
// selected board always has a block of at least one record, a mark only rises except by a
// reset, and block_ holds what the file holds from blockFirst_ to blockEnd_.
#include "users/seq_file.h"

#include <algorithm>
#include <cerrno>

#include "text/record_helpers.h"
#include "users/read_mark_record.h"
#include "users/user_paths.h"
#include "users/user_record.h"

namespace kobs {

namespace {

constexpr size_t kLen = ReadMarkRecord::kLength;
// Records read at once while looking for a board's block.
constexpr int32_t kScanChunk = 1024;

bool writeRecordAt(File& file, int32_t index, const std::string& record) {
  return static_cast<bool>(file.writeAt(static_cast<uint64_t>(index) * kLen, record.data(), record.size()));
}

}  // namespace

SeqFile::SeqFile(Env& env) : env_(env) {}

SeqFile::~SeqFile() { close(); }

void SeqFile::clear() {
  close();
  filename_.clear();
}

int SeqFile::open() {
  close();
  blockFirst_ = blockEnd_ = -1;
  std::unique_ptr<File> file;
  uint64_t length = 0;
  if (!env_.openFile(filename_, OpenMode::kReadWriteCreate, &file) || !file->size(&length)) {
    messages_->reportf("Can't open '%s' file.\n", filename_.c_str());
    return 0;
  }
  file_ = std::move(file);
  seq_flag_ = 1;
  seq_max_ = static_cast<int32_t>(length / kLen);
  return 1;
}

void SeqFile::close() {
  file_.reset();
  seq_flag_ = 0;
  blockFirst_ = blockEnd_ = -1;
  block_.clear();
}

bool SeqFile::insertRecord(const std::string& record) {
  // The whole file is written anew and renamed over the old one: a crash leaves every mark
  // as before or as after, never a half-shifted file. A damaged short tail is dropped.
  std::string records;
  if (!readWholeFile(*file_, &records)) return false;
  records.resize(static_cast<size_t>(seq_max_) * kLen);
  records += record;
  insertLastRecord(records, kLen);
  if (!replaceWholeFile(env_, filename_, readMarkWorkPath(filename_), records)) return false;
  std::unique_ptr<File> reopened;
  if (!env_.openFile(filename_, OpenMode::kReadWrite, &reopened)) {
    close();
    return false;
  }
  file_ = std::move(reopened);
  seq_max_ = static_cast<int32_t>(records.size() / kLen);
  return true;
}

namespace {

// The first index from `from` on (below `end`) whose record does (wantMatch) or does not
// belong to the board; `end` when there is none. Reads the file a chunk at a time. The
// records passed over that belong to the board go to *passed when it is given.
int32_t scanFor(File& file, int32_t from, int32_t end, const std::string& padded, bool wantMatch,
                std::vector<ReadMark>* passed = nullptr) {
  std::string chunk;
  for (int32_t first = from; first < end; first += kScanChunk) {
    int32_t n = std::min(kScanChunk, end - first);
    chunk.assign(static_cast<size_t>(n) * kLen, '\0');
    size_t got = 0;
    if (!file.readAt(static_cast<uint64_t>(first) * kLen, chunk.data(), chunk.size(), &got)) got = 0;
    for (int32_t i = 0; i < n; ++i) {
      std::string_view rec = std::string_view(chunk).substr(static_cast<size_t>(i) * kLen, kLen);
      bool match = static_cast<size_t>(i) * kLen + kLen <= got && ReadMarkRecord::belongsTo(rec, padded);
      if (match == wantMatch) return first + i;
      if (passed) passed->push_back({ReadMarkRecord::basenoteOf(rec), ReadMarkRecord::valueOf(rec)});
    }
  }
  return end;
}

}  // namespace

void SeqFile::loadBlock() {
  block_.clear();
  blockEnd_ = scanFor(*file_, blockFirst_, seq_max_, paddedBoard_, false, &block_);
}

void SeqFile::setBoard(const std::string& board) {
  if (!isOpen()) return;
  boardname_ = board;
  blockFirst_ = blockEnd_ = -1;
  block_.clear();
  position_ = -1;
  // A name that does not fit the record selects nothing, so no mark can land elsewhere.
  if (!ReadMarkRecord::boardField(board, &paddedBoard_)) return;
  int32_t first = scanFor(*file_, 0, seq_max_, paddedBoard_, true);
  if (first == seq_max_) {
    std::string placeholder;
    ReadMarkRecord{board, 0, 0}.format(&placeholder);
    if (!insertRecord(placeholder)) return;
    first = scanFor(*file_, 0, seq_max_, paddedBoard_, true);
    if (first == seq_max_) return;
  }
  blockFirst_ = first;
  loadBlock();
}

std::string SeqFile::allRecords() {
  std::string all;
  if (!isOpen()) return all;
  all.resize(static_cast<size_t>(seq_max_) * kLen);
  size_t got = 0;
  if (!file_->readAt(0, all.data(), all.size(), &got)) got = 0;
  all.resize(got - got % kLen);
  return all;
}

int32_t SeqFile::getMark(int32_t basenote) {
  if (!selected()) return 0;
  int32_t low = blockFirst_, high = blockEnd_ - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    const ReadMark& mark = block_[static_cast<size_t>(middle - blockFirst_)];
    if (mark.basenote == basenote) return mark.value;
    if (mark.basenote > basenote) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return 0;
}

int32_t SeqFile::setMark(int32_t basenote, int32_t value) {
  int32_t found = -1;
  if (!selected()) return -1;
  int32_t at = -1;
  // The placeholder takes the first mark only while it is the board's one record: taking it
  // beside other records could put the block out of order.
  const bool onlyPlaceholder = blockEnd_ - blockFirst_ == 1;
  int32_t low = blockFirst_, high = blockEnd_ - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    const ReadMark& mark = block_[static_cast<size_t>(middle - blockFirst_)];
    int32_t number = mark.basenote;
    if (number == basenote || (number == 0 && onlyPlaceholder)) {
      found = mark.value;
      at = middle;
      break;
    }
    if (number > basenote) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  if (value != -1 && found >= value) return found;
  if (value == -1) value = 0;
  std::string record;
  if (!ReadMarkRecord{boardname_, basenote, value}.format(&record)) return found;
  if (found == -1) {
    if (insertRecord(record)) loadBlock();
    return found;
  }
  // One record in place: a single write of a few bytes, as before or as after.
  if (writeRecordAt(*file_, at, record)) block_[static_cast<size_t>(at - blockFirst_)] = {basenote, value};
  return found;
}

int SeqFile::firstMark(int32_t* basenote, int32_t* value) {
  if (!selected()) return 0;
  position_ = blockFirst_;
  if (position_ >= blockEnd_) return 0;
  const ReadMark& mark = block_[static_cast<size_t>(position_ - blockFirst_)];
  *basenote = mark.basenote;
  *value = mark.value;
  return 1;
}

int SeqFile::nextMark(int32_t* basenote, int32_t* value) {
  if (!selected() || position_ < blockFirst_) return 0;
  ++position_;
  if (position_ >= blockEnd_) return 0;
  const ReadMark& mark = block_[static_cast<size_t>(position_ - blockFirst_)];
  *basenote = mark.basenote;
  *value = mark.value;
  return 1;
}

namespace {

// Moves one user's mark in memory and replaces the file with the result. Ok also when the
// user has no mark of that basenote; an error when the file could not be read or replaced.
Status renumberInFile(Env& env, const std::string& path, File& file, const std::string& oldKey,
                      const std::string& newKey, const std::string& board, int32_t newNumber) {
  uint64_t length = 0;
  if (Status st = file.size(&length); !st) return st;
  const int64_t count = static_cast<int64_t>(length / kLen);
  std::string data(static_cast<size_t>(count) * kLen, '\0');
  size_t got = 0;
  if (Status st = file.readAt(0, data.data(), data.size(), &got); !st) return st;
  if (got != data.size()) return Status::error(EIO, "read " + path + ": the file ended early");
  auto keyOf = [&](int64_t i) { return std::string_view(data).substr(static_cast<size_t>(i) * kLen, ReadMarkRecord::kKeyLength); };
  int64_t found = -1;
  for (int64_t i = 0; i < count; ++i) {
    if (keyOf(i) == oldKey) {
      found = i;
      break;
    }
  }
  if (found < 0) return Status::ok();
  std::string moved;
  int32_t value = ReadMarkRecord::valueOf(std::string_view(data).substr(static_cast<size_t>(found) * kLen, kLen));
  if (!ReadMarkRecord{board, newNumber, value}.format(&moved)) return Status::ok();
  // Slide the records between the old place and the new one over by one, towards the gap.
  int64_t to = found;
  if (newKey > oldKey) {
    while (to + 1 < count && !(keyOf(to + 1) > newKey)) ++to;
    std::string between = data.substr(static_cast<size_t>(found + 1) * kLen, static_cast<size_t>(to - found) * kLen);
    data.replace(static_cast<size_t>(found) * kLen, between.size(), between);
  } else {
    while (to > 0 && keyOf(to - 1) > newKey) --to;
    std::string between = data.substr(static_cast<size_t>(to) * kLen, static_cast<size_t>(found - to) * kLen);
    data.replace(static_cast<size_t>(to + 1) * kLen, between.size(), between);
  }
  data.replace(static_cast<size_t>(to) * kLen, kLen, moved);
  // Several records move: the file is replaced whole, so that a crash leaves the mark at
  // its old number or its new one, with every other mark in place.
  return replaceWholeFile(env, path, readMarkWorkPath(path), data);
}

}  // namespace

Status renumberReadMarks(Env& env, const Config& config, const std::string& board, int32_t oldNumber,
                         int32_t newNumber) {
  std::string oldKey, newKey;
  if (!ReadMarkRecord::key(board, oldNumber, &oldKey) || !ReadMarkRecord::key(board, newNumber, &newKey)) {
    return Status::ok();
  }
  std::unique_ptr<File> users;
  if (!env.openFile(userFilePath(config), OpenMode::kRead, &users)) return Status::ok();
  uint64_t length = 0;
  if (!users->size(&length)) return Status::ok();
  Status first;
  const int64_t count = static_cast<int64_t>(length / UserRecord::kLength);
  for (int64_t i = 0; i < count; ++i) {
    std::string bytes(UserRecord::kLength, '\0');
    size_t got = 0;
    if (!users->readAt(static_cast<uint64_t>(i) * UserRecord::kLength, bytes.data(), bytes.size(), &got)) break;
    bytes.resize(got);
    UserRecord user = UserRecord::parse(bytes);
    if (user.fileStem.empty()) continue;
    std::unique_ptr<File> marks;
    const std::string path = readMarkPath(user.fileStem);
    if (!env.openFile(path, OpenMode::kReadWrite, &marks)) continue;
    Status st = renumberInFile(env, path, *marks, oldKey, newKey, board, newNumber);
    if (first && !st) first = st;
  }
  return first;
}

}  // namespace kobs
