// The user file's record: formatting with every field padded to its width, parsing by
// column. The CR LF must stay at bytes 80 and 81, so no field may outgrow its width.
#include "users/user_record.h"

#include "text/record_fields.h"
#include "text/record_helpers.h"
#include "users/password_hash.h"

namespace kobs {

UserRecord::~UserRecord() { wipeText(password); }

// Without the self-assignment test, the wipe below would destroy the password before it is copied.
// The old password is wiped first because assigning a longer string may free its buffer with the
// text still in it.
UserRecord& UserRecord::operator=(const UserRecord& other) {
  if (this == &other) return *this;
  id = other.id;
  mark = other.mark;
  handle = other.handle;
  wipeText(password);
  password = other.password;
  passwordSet = other.passwordSet;
  scrambledPassword = other.scrambledPassword;
  fileStem = other.fileStem;
  return *this;
}

void UserRecord::clear() {
  id.clear();
  mark = ' ';
  handle.clear();
  wipeText(password);
  passwordSet = false;
  scrambledPassword.clear();
  fileStem.clear();
}

// The plain password is not tested, since only its scrambled form goes into the record.
bool UserRecord::fits() const {
  return id.size() <= kIdWidth && handle.size() <= kHandleWidth && scrambledPassword.size() <= kScrambledWidth &&
         fileStem.size() <= kFileStemWidth;
}

bool UserRecord::format(std::string* out) const {
  // On refusal *out stays untouched. An overlong field would shift every later column, and the CR
  // LF with them.
  if (!fits()) return false;
  std::string r;
  r.reserve(kLength);
  putPadded(r, id, kIdWidth);
  r += mark;
  putPadded(r, handle, kHandleWidth);
  r += ' ';
  putPadded(r, scrambledPassword, kScrambledWidth);
  r += ' ';
  putPadded(r, fileStem, kFileStemWidth);
  r += "\r\n";
  *out = std::move(r);
  return true;
}

UserRecord UserRecord::parse(std::string_view bytes) {
  std::string r(bytes.substr(0, kLength));
  // A short read is filled up with NUL bytes, so the mark and the column reads below stay in range
  // even for empty input.
  r.resize(kLength, '\0');
  // The record carries no plain password, so password and passwordSet keep their defaults.
  UserRecord u;
  u.id = textField(r, kIdOffset, kIdWidth);
  u.mark = r[kMarkOffset];
  u.handle = textField(r, kHandleOffset, kHandleWidth);
  u.scrambledPassword = textField(r, kScrambledOffset, kScrambledWidth);
  u.fileStem = textField(r, kFileStemOffset, kFileStemWidth);
  return u;
}

}  // namespace kobs
