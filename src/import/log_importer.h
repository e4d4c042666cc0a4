// The log import driver (`kobs l`): reads one captured session log line by line, hands
// every screen it recognises (article displays, mail listings and mails, announcement board
// headers, announcements and news) to its capture, shows a progress bar and prints how many
// articles of each kind were included.
//
// What must stay true: the log is read once, sequentially, through a large buffer and
// never held in memory; each log's counters start from zero; the board open at the end of
// a log is closed (sorted) and forgotten; an interruption (SIGINT, SIGTERM, SIGHUP) ends
// the import in order, closing and sorting the open board; so does the first failed write.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "import/announcement_capture.h"
#include "import/article_capture.h"
#include "import/log_source.h"
#include "import/mail_capture.h"
#include "platform/env.h"
#include "store/note_store.h"
#include "users/user_file.h"

namespace kobs {

class Console;

class LogImporter {
 public:
  // `console` gives the dialogue console, made only when the file-name prompt or the
  // PC-98 attribute needs it.
  LogImporter(NoteStore& store, UserFile& users, Env& env, Config& config, std::function<Console&()> console);

  // Imports the log named by path (asked for with "log file name : " when empty; the
  // name typed is left in path). False when the run is to end with status 1: the log
  // could not be opened (its message has been printed and nothing was touched), could not
  // be read to its end (what was read before is stored), a write of the store failed (the
  // import stopped there and printed no counts), or something could not be stored for
  // another reason (a board that cannot be opened, a scratch file that cannot be written).
  // Diagnostics go to standard error.
  bool importLogFile(std::string& path);

 private:
  bool openLog(const std::string& path, std::unique_ptr<Log>* log);

  NoteStore& store_;
  UserFile& users_;
  Env& env_;
  Config& config_;
  std::function<Console&()> console_;
  ArticleCapture articles_;
  MailCapture mail_;
  AnnouncementCapture announcements_;
};

}  // namespace kobs
