// One registered user, and its 82-byte line of userfile.kob:
//   id (8) mark (1) handle (18) blank scrambledPassword (18) blank fileStem (33) CR LF.
// The record formats and parses itself; nobody else counts its columns. A value that does
// not fit its width is refused rather than cut or allowed to shift the fields behind it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kobs {

struct UserRecord {
  static constexpr size_t kLength = 82;
  static constexpr size_t kIdWidth = 8;
  static constexpr size_t kHandleWidth = 18;
  static constexpr size_t kScrambledWidth = 18;
  static constexpr size_t kFileStemWidth = 33;
  static constexpr size_t kIdOffset = 0;
  static constexpr size_t kMarkOffset = 8;
  static constexpr size_t kHandleOffset = 9;
  static constexpr size_t kScrambledOffset = 28;
  static constexpr size_t kFileStemOffset = 47;

  std::string id;
  char mark = ' ';  // blank: may use the deleting commands
  std::string handle;
  // The plain password, in memory only; meaningful while passwordSet is true (a password
  // set during this run). A record read from the file never knows it.
  std::string password;
  bool passwordSet = false;
  // As stored: a salted password hash (see password_hash.h), or blanks for the empty password.
  std::string scrambledPassword;
  std::string fileStem;

  UserRecord() = default;
  UserRecord(const UserRecord&) = default;
  // Wipes the plain password it holds before taking the other's.
  UserRecord& operator=(const UserRecord& other);
  ~UserRecord();

  // Empties every field (the plain password is wiped) and sets the mark to a blank.
  void clear();

  // True when every field keeps within its width (the mark is one byte by its type).
  bool fits() const;
  // The 82 bytes of the record; false, and *out untouched, when a field does not fit.
  bool format(std::string* out) const;
  // Reads a record from up to 82 bytes; a shorter or damaged record reads as what it holds
  // (missing bytes count as zero bytes). Texts are trimmed, the mark is taken unchanged.
  static UserRecord parse(std::string_view bytes);
};

}  // namespace kobs
