// The user file, userfile.kob in #usr: the registered local users as 82-byte records kept in
// ascending order of their text (so by ID), one process-wide object that owns the open file,
// the current user (the one logged in, being registered, or reached by a scan) and a work
// record through which every record is read and written.
//
// While the file cannot be opened every operation does nothing or answers 0: nobody can log
// in and no mail recipient is local. Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "config/config.h"
#include "console/message_sink.h"
#include "platform/env.h"
#include "users/user_record.h"

namespace kobs {

class UserFile {
 public:
  UserFile(Env& env, Config& config);
  ~UserFile();
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  // Opens (creating when missing) #usr + "userfile.kob". On failure prints
  // "Can't open '%s' file.\n" and returns 0; else 1. Closes a file still open first.
  int open();
  void close();
  bool isOpen() const { return file_ != nullptr; }
  // Where open() reports a file it cannot open (the console unless the caller says
  // otherwise). The sink must outlive its use here.
  void setMessageSink(MessageSink& sink) { messages_ = &sink; }
  // Whole records in the file (a shorter piece at the end is not counted).
  int32_t recordCount() const { return count_; }

  // Reads record index into the work record. Nothing happens when the file is not open or
  // the index is outside the file.
  void readRecord(int32_t index);
  // Writes the work record at index; at index = recordCount() it is appended and sorted into
  // place. Hashes a password set during this run first. Returns 1 when written, 0 when the
  // file is not open, the index is outside 0..recordCount(), a field does not fit its width
  // or the write failed.
  int writeRecord(int32_t index);

  // 1 when a user with exactly this ID (case matters) exists: that user becomes the current
  // user and the user's own settings file has been applied to the Config (#edt, #sig, #inc,
  // #top, #gmr only). 0 otherwise, the current user unchanged.
  int findUser(const std::string& id);
  // Writes the current user over the record with the same ID, or as a new sorted-in record.
  // 1 when written; 0 when the file is not open or the record could not be written.
  int saveCurrentUser();

  // Setters and the password test on the current user, used by registration.
  void setUserId(const std::string& id);  // also sets the mark to a blank
  void setHandle(const std::string& handle);
  void setPassword(const std::string& password);
  void setFileStem(const std::string& fileStem);
  // 1 when the text is the current user's password: the one set during this run if any,
  // else the one whose hash is stored.
  int checkPassword(const std::string& text) const;

  // 1 when the text names a registered user. A text with "@" must end in "@" + #dom; it is
  // then cut at the "@" and lowered in place (ASCII and full-width capitals), whatever the
  // answer. Only an 8-byte text can match. The IDs are read once and kept until the file
  // is written or opened again: an import asks this for every recipient of every mail,
  // and only this object changes the file while the store's lock is held. A failed read
  // answers no, and the next question reads again.
  int isLocalUser(std::string& text);

  // Scan of all users in file order: each makes the record read the current user.
  int firstUser();
  int nextUser();

  // The current user, whose id, handle, fileStem and mark the reader and the lists read.
  const UserRecord& current() const { return current_; }
  // The work record: the last record read or written.
  UserRecord& work() { return work_; }

 private:
  Env& env_;
  Config& config_;
  MessageSink* messages_ = &consoleMessages();
  std::unique_ptr<File> file_;
  int32_t count_ = 0;
  UserRecord current_;
  int32_t scan_ = 0;
  UserRecord work_;
  // The IDs of the records, read once for isLocalUser (valid while localIdsRead_).
  bool localIdsRead_ = false;
  std::unordered_set<std::string> localIds_;
  bool readLocalIds();
};

// Lowers a user ID taken from a mail address in place: ASCII capitals to small letters, the
// full-width capitals (0x82 0x60 to 0x82 0x79) to the full-width small letters; every other
// two-byte Shift-JIS character is kept whole.
void lowerUserIdCase(std::string& text);

}  // namespace kobs
