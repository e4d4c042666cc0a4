// The log import driver.
#include "import/log_importer.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "console/console.h"
#include "import/announcement_header.h"
#include "import/import_summary.h"
#include "import/log_markers.h"
#include "import/log_source.h"
#include "import/mail_header.h"
#include "import/progress_bar.h"
#include "import/trimmed_line.h"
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

// Opens the log, or says why it cannot be read: a missing file as "not found" (the
// program's own message), anything else (a directory, a device, no permission) as a
// diagnostic on standard error.
bool LogImporter::openLog(const std::string& path, std::unique_ptr<Log>* log) {
  Status opened =
      path.empty() ? Status::error(ENOENT, "no name") : ::kobs::openLog(env_, path, config_.logEncoding, log);
  if (opened.isOk()) return true;
  if (opened.code() == ENOENT) {
    consolePrintf("Log file '%s' is not found.\n", path.c_str());
  } else if (opened.code() == EISDIR) {
    reportError(formatText("Log file '%s' is a directory.", path.c_str()));
  } else if (opened.code() == ENODEV) {
    reportError(formatText("Log file '%s' is neither a file nor a pipe.", path.c_str()));
  } else {
    reportError(formatText("Log file '%s' cannot be read: %s", path.c_str(), std::strerror(opened.code())));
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
    consoleWrite("\n");
    // Ctrl-C with the name half typed: the name is no answer, nothing is imported.
    if (console_().interrupted()) return true;
    path = buffer.text;
  }

  std::unique_ptr<Log> opened;
  if (!openLog(path, &opened)) return false;
  users_.open();
  store_.setSortOnClose(true);
  store_.setKeepBoardsOpen(true);

  consolePrintf("\nPiling up notes from log file '%s'....\n", path.c_str());
  // A pipe has no size to measure the reading against: its bar fills when it has ended.
  ProgressBar bar(opened->sizeKnown() ? opened->diskSize() : 0);
  ImportCounts counts;
  MailList mailList;
  LineSource& log = opened->lines();

  // An announcement header entry that names no board selects nothing, though it still ends
  // the search for the entry a line ends with: an empty one matches every line ending in
  // ')', every article's header line among them, and is not taken apart for each.
  std::vector<char> namesBoard;
  for (const std::string& entry : config_.announcementHeaders) {
    AnnounceBoard board;
    namesBoard.push_back(parseAnnounceEntry(entry, &board));
  }

  // The line is a view into the log's buffer (see import/trimmed_line.h) until a capture
  // reads on from it: then it is copied into `kept` first, since the line is looked at again
  // once the capture is done.
  std::string kept;
  std::string_view line;
  auto keep = [&] {
    if (line.data() == kept.data()) return;
    kept.assign(line);
    line = kept;
  };
  // The first write that fails ends the run: nothing after it is stored.
  while (!interruptRequested() && !store_.writeFailed() && readTrimmedLine(log, &kept, &line)) {
    if (markers::startsWith(line, markers::kNoteBlankLed) || markers::startsWith(line, markers::kNotePlain)) {
      keep();
      articles_.captureArticle(line, log, &counts.basenotes, &counts.responses);
    }
    if (config_.mailBySeparator) {
      bool readLines = true;
      while (markers::startsWith(line, markers::kMailSeparator) && !log.ended() && readLines &&
             !interruptRequested()) {
        keep();
        mail_.captureSeparatedMail(log, kept, &counts.mails, &readLines);
        line = kept;
        bar.update(log.position());
      }
    } else if (markers::startsWith(line, markers::kMailListNarrow) ||
               markers::startsWith(line, markers::kMailListWide)) {
      keep();
      mail_.readMailList(mailList, log);
    } else if (markers::startsWith(line, markers::kMailNumber)) {
      keep();
      mail_.captureListedMail(mailList, log, line, &counts.mails);
    }
    if (!line.empty() && line.back() == ')') {
      const std::vector<std::string>& entries = config_.announcementHeaders;
      for (size_t k = 0; k < entries.size(); ++k) {
        if (endsWith(line, entries[k])) {
          if (namesBoard[k]) announcements_.selectAnnounceBoard(entries[k]);
          break;
        }
      }
    }
    if (markers::startsWith(line, markers::kAnnounce)) {
      keep();
      announcements_.captureAnnouncement(log, announceNumber(line, markers::kAnnounce.size()), &counts.announces);
    }
    if (markers::startsWith(line, markers::kNews)) {
      keep();
      announcements_.captureAnnouncement(log, announceNumber(line, markers::kNews.size()), &counts.news);
    }
    bar.update(log.position());
  }

  // A read error ends the log as it is met; what was stored before it stays.
  Status readStatus = log.status();
  bool interrupted = interruptRequested();
  if (readStatus.isOk() && !interrupted && !opened->sizeKnown() && log.position() > 0) bar.fill();
  int64_t replaced = opened->replaced();
  opened.reset();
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
  bool ok = true;
  if (replaced > 0) {
    reportError(formatText("%lld characters of log file '%s' that Shift-JIS lacks were stored as 0x81AC",
                           static_cast<long long>(replaced), path.c_str()));
  }
  if (!readStatus.isOk() && !(interrupted && readStatus.code() == EINTR)) {
    reportError(formatText("log file '%s' could not be read to its end: %s", path.c_str(), readStatus.message().c_str()));
    ok = false;
  }
  if (!articles_.notStored()) {
    reportError(articles_.notStored().message() + ": some of '" + path + "' was not stored");
    ok = false;
  }
  return ok;
}

}  // namespace kobs
