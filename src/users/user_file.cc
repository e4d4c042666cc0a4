// The user file: records read and written by index through the work record, lookups by
// exact ID, the local-recipient test of the mail capture, and the scan over all users.
// The records must stay in ascending text order: a new record is sorted into its place by
// insertLastRecord, and every write replaces the whole file through a renamed copy.
#include "users/user_file.h"

#include <algorithm>

#include "config/config_loader.h"
#include "text/record_helpers.h"
#include "text/sjis.h"
#include "users/password_hash.h"
#include "users/user_paths.h"

namespace kobs {

UserFile::UserFile(Env& env, Config& config) : env_(env), config_(config) {}

UserFile::~UserFile() { close(); }

int UserFile::open() {
  close();
  std::string name = userFilePath(config_);
  std::unique_ptr<File> file;
  uint64_t length = 0;
  if (!env_.openFile(name, OpenMode::kReadWriteCreate, &file) || !file->size(&length)) {
    messages_->reportf("Can't open '%s' file.\n", name.c_str());
    return 0;
  }
  file_ = std::move(file);
  count_ = static_cast<int32_t>(length / UserRecord::kLength);
  localIdsRead_ = false;
  return 1;
}

void UserFile::close() {
  file_.reset();
  count_ = 0;
  localIdsRead_ = false;
  localIds_.clear();
}

void UserFile::readRecord(int32_t index) {
  if (!file_ || index < 0 || index >= count_) return;
  std::string bytes(UserRecord::kLength, '\0');
  size_t got = 0;
  if (!file_->readAt(static_cast<uint64_t>(index) * UserRecord::kLength, bytes.data(), bytes.size(), &got)) got = 0;
  bytes.resize(got);
  work_ = UserRecord::parse(bytes);
}

int UserFile::writeRecord(int32_t index) {
  if (!file_ || index < 0 || index > count_) return 0;
  if (work_.passwordSet) {
    std::string stored;
    if (!hashPassword(work_.password, &stored)) return 0;
    work_.scrambledPassword = stored;
  }
  // The work record is scratch space: its copy of a plain password goes once hashed.
  wipeText(work_.password);
  work_.passwordSet = false;
  std::string bytes;
  if (!work_.format(&bytes)) return 0;
  // The whole file is written anew and renamed over the old one: a crash or a full disk
  // leaves every user as before or as after, never a user lost to a half-done insertion.
  std::string records;
  if (!readWholeFile(*file_, &records)) return 0;
  records.resize(static_cast<size_t>(count_) * UserRecord::kLength);
  if (index < count_) {
    records.replace(static_cast<size_t>(index) * UserRecord::kLength, bytes.size(), bytes);
  } else {
    records += bytes;
    insertLastRecord(records, UserRecord::kLength);
  }
  const std::string path = userFilePath(config_);
  if (!replaceWholeFile(env_, path, userFileWorkPath(config_), records)) return 0;
  std::unique_ptr<File> reopened;
  if (!env_.openFile(path, OpenMode::kReadWrite, &reopened)) {
    close();
    return 0;
  }
  file_ = std::move(reopened);
  count_ = static_cast<int32_t>(records.size() / UserRecord::kLength);
  localIdsRead_ = false;
  return 1;
}

int UserFile::findUser(const std::string& id) {
  // No registered user has an empty ID; a blank or damaged line must not let one in.
  if (!file_ || id.empty()) return 0;
  for (int32_t i = 0; i < count_; ++i) {
    readRecord(i);
    if (work_.id == id) {
      current_ = work_;
      loadUserSettings(env_, userSettingsPath(current_.fileStem), &config_);
      return 1;
    }
  }
  return 0;
}

int UserFile::saveCurrentUser() {
  if (!file_) return 0;
  int32_t index = 0;
  for (; index < count_; ++index) {
    readRecord(index);
    if (work_.id == current_.id) break;
  }
  work_ = current_;
  if (!writeRecord(index)) return 0;
  // The stored hash now stands for the password; the plain text stays for this run's checks.
  current_.scrambledPassword = work_.scrambledPassword;
  return 1;
}

void UserFile::setUserId(const std::string& id) {
  current_.id = id;
  current_.mark = ' ';
}

void UserFile::setHandle(const std::string& handle) { current_.handle = handle; }

void UserFile::setPassword(const std::string& password) {
  wipeText(current_.password);
  current_.password = password;
  current_.passwordSet = true;
}

void UserFile::setFileStem(const std::string& fileStem) { current_.fileStem = fileStem; }

int UserFile::checkPassword(const std::string& text) const {
  if (current_.passwordSet) return text == current_.password ? 1 : 0;
  return verifyPassword(text, current_.scrambledPassword) ? 1 : 0;
}

void lowerUserIdCase(std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isSjisLeadByte(c) && i + 1 < text.size()) {
      unsigned char t = static_cast<unsigned char>(text[i + 1]);
      if (c == 0x82 && t >= 0x60 && t <= 0x79) text[i + 1] = static_cast<char>(t + 0x21);
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      text[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
}

int UserFile::isLocalUser(std::string& text) {
  if (!file_) return 0;
  size_t at = text.find('@');
  if (at != std::string::npos) {
    if (text.compare(at + 1, std::string::npos, config_.mailDomain) != 0) return 0;
    text.resize(at);
    lowerUserIdCase(text);
  }
  if (text.size() != UserRecord::kIdWidth) return 0;
  if (!localIdsRead_ && !readLocalIds()) return 0;
  return localIds_.count(text) ? 1 : 0;
}

bool UserFile::readLocalIds() {
  localIds_.clear();
  std::string records;
  if (!readWholeFile(*file_, &records)) return false;
  const size_t whole = std::min(records.size(), static_cast<size_t>(count_) * UserRecord::kLength);
  for (size_t at = 0; at < whole; at += UserRecord::kLength) {
    // An ID matches by its first kIdWidth bytes, as a text of exactly that width.
    std::string id = UserRecord::parse(std::string_view(records).substr(at, UserRecord::kLength)).id;
    if (id.size() >= UserRecord::kIdWidth) localIds_.insert(id.substr(0, UserRecord::kIdWidth));
  }
  localIdsRead_ = true;
  return true;
}

int UserFile::firstUser() {
  if (!file_ || count_ == 0) return 0;
  scan_ = 0;
  readRecord(0);
  current_ = work_;
  return 1;
}

int UserFile::nextUser() {
  if (!file_ || scan_ + 1 >= count_) return 0;
  ++scan_;
  readRecord(scan_);
  current_ = work_;
  return 1;
}

}  // namespace kobs
