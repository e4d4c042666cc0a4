// The log import driver.
#include "import/log_importer.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "console/console.h"
#include "import/announcement_header.h"
#include "import/import_summary.h"
#include "import/log_markers.h"
#include "import/log_source.h"
#include "import/mail_header.h"
#include "import/progress_bar.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "text/sjis.h"

namespace kobs {

namespace {

bool endsWith(std::string_view line, std::string_view tail) {
  return tail.size() <= line.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

LogImporter::LogImporter(NoteStore& store, UserFile& users, Env& env, Config& config,
                         std::function<Console&()> console)
    : store_(store),
      users_(users),
      env_(env),
      config_(config),
      console_(std::move(console)),
      articles_(store, env, config),
      mail_(articles_, users, env, config),
      announcements_(articles_, env, config) {}

// Opens the log, or says why it cannot be read: a missing file as "not found", anything
// else (a directory, no permission) as what it is.
bool LogImporter::openLog(const std::string& path, std::unique_ptr<File>* file) {
  Status opened = path.empty() ? Status::error(ENOENT, "no name") : env_.openFile(path, OpenMode::kRead, file);
  if (opened.isOk()) return true;
  if (opened.code() == ENOENT) {
    consolePrintf("Log file '%s' is not found.\n", path.c_str());
  } else if (opened.code() == EISDIR) {
    consolePrintf("Log file '%s' is a directory.\n", path.c_str());
  } else {
    consolePrintf("Log file '%s' cannot be read: %s\n", path.c_str(), std::strerror(opened.code()));
  }
  return false;
}

bool LogImporter::importLogFile(std::string& path) {
  if (interruptRequested()) return true;
  if (path.empty()) {
    EditBuffer buffer;
    buffer.maximum = 40;
    consoleWrite("log file name : ");
    console_().editLine(buffer);
    path = buffer.text;
    consoleWrite("\n");
  }

  std::unique_ptr<File> file;
  if (!openLog(path, &file)) return false;
  users_.open();
  store_.setSortOnClose(true);
  uint64_t size = 0;
  file->size(&size);

  consolePrintf("\nPiling up notes from log file '%s'....\n", path.c_str());
  ProgressBar bar(size);
  ImportCounts counts;
  MailList mailList;
  LineSource log(file.get());

  std::string line;
  // The first write that fails ends the run: nothing after it is stored.
  while (!interruptRequested() && !store_.writeFailed() && log.read(&line)) {
    trimLine(line);
    if (markers::startsWith(line, markers::kNoteBlankLed) || markers::startsWith(line, markers::kNotePlain)) {
      articles_.captureArticle(line, log, &counts.basenotes, &counts.responses);
    }
    if (config_.mailBySeparator) {
      bool readLines = true;
      while (markers::startsWith(line, markers::kMailSeparator) && !log.ended() && readLines &&
             !interruptRequested()) {
        mail_.captureSeparatedMail(log, line, &counts.mails, &readLines);
        bar.update(log.position());
      }
    } else if (markers::startsWith(line, markers::kMailListNarrow) ||
               markers::startsWith(line, markers::kMailListWide)) {
      mail_.readMailList(mailList, log);
    } else if (markers::startsWith(line, markers::kMailNumber)) {
      mail_.captureListedMail(mailList, log, line, &counts.mails);
    }
    if (!line.empty() && line.back() == ')') {
      for (const std::string& entry : config_.announcementHeaders) {
        if (endsWith(line, entry)) {
          announcements_.selectAnnounceBoard(entry);
          break;
        }
      }
    }
    if (markers::startsWith(line, markers::kAnnounce)) {
      announcements_.captureAnnouncement(log, announceNumber(line, markers::kAnnounce.size()), &counts.announces);
    }
    if (markers::startsWith(line, markers::kNews)) {
      announcements_.captureAnnouncement(log, announceNumber(line, markers::kNews.size()), &counts.news);
    }
    bar.update(log.position());
  }

  file.reset();
  users_.close();
  articles_.finishLog();
  if (config_.terminal == TerminalKind::kPc98) console_().setAttribute(kAttrPlain);
  consoleWrite("\n");
  if (store_.writeFailed()) {
    // The counts would name articles that may not have reached the store.
    console().flush();
    reportError(store_.writeFailure().message() + ": the import of '" + path + "' stopped there");
    return false;
  }
  consoleWrite(summaryLine(counts));
  console().flush();
  if (!articles_.notStored()) {
    reportError(articles_.notStored().message() + ": some of '" + path + "' was not stored");
    return false;
  }
  return true;
}

}  // namespace kobs
