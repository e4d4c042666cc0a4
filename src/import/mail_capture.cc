// Mail capture in both log schemes.
#include "import/mail_capture.h"

#include <algorithm>
#include <cstring>

#include "import/log_markers.h"
#include "import/log_numbers.h"
#include "import/scratch_file.h"
#include "platform/signals.h"
#include "text/sjis.h"

namespace kobs {

namespace {

constexpr char kEsc = 0x1B;
constexpr std::string_view kMailScratch = "readmail.tmp";
constexpr std::string_view kGreetingScratch = "basenote.tmp";

bool isFileNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isRecipientLine(std::string_view line) {
  return markers::startsWith(line, "To:") || markers::startsWith(line, "Cc:");
}

}  // namespace

std::string mailboxFileName(std::string_view id) {
  std::string name(id.substr(0, 2));
  if (id.size() > 3) name += id.substr(3, 5);
  for (char& c : name) {
    if (!isFileNameByte(c)) c = '_';
  }
  return name;
}

MailCapture::MailCapture(ArticleCapture& articles, UserFile& users, Env&, const Config& config)
    : mailPath_(config.tempDir + std::string(kMailScratch)),
      greetingPath_(config.tempDir + std::string(kGreetingScratch)),
      articles_(articles),
      store_(articles.store()),
      users_(users),
      config_(config) {}

void MailCapture::readMailList(MailList& list, LineSource& log) {
  list.entries.clear();
  std::string_view raw, line;
  std::string copy;
  while (log.read(&raw)) {
    if (!trimmedAsView(raw, &line)) {
      assignTrimmed(&copy, raw);
      line = copy;
    }
    if (line.empty()) break;
    MailListEntry entry;
    if (parseMailListLine(line, &entry)) list.entries.push_back(entry);
  }
}

bool MailCapture::readMailLine(LineSource& log, MailText& text) {
  std::string_view raw;
  // An interruption ends the mail as the end of the log would: it is dropped.
  if (interruptRequested() || !log.read(&raw)) return false;
  if (trimmedAsView(raw, &text.line)) {
    if (text.keep) text.line = text.keep->assign(text.line.data(), text.line.size());
    text.stored = text.line;
    return true;
  }
  std::string& line = text.keep ? *text.keep : text.lineCopy;
  assignTrimmed(&line, raw);
  text.line = line;
  // The stored text keeps ESC, so that JIS-coded mail can still be decoded for display.
  if (std::memchr(raw.data(), kEsc, std::min(raw.size(), line.size())) == nullptr) {
    text.stored = text.line;
  } else {
    assignTrimmedKeeping(&text.storedCopy, raw, kEsc);
    text.stored = text.storedCopy;
  }
  return true;
}

void MailCapture::scanRecipients(std::string_view line, size_t start, Mail& mail) {
  forEachRecipientToken(line, start, token_, [&](std::string& token) {
    if (users_.isLocalUser(token)) mail.recipients.push_back(token);
  });
}

MailCapture::Mail& MailCapture::freshMail() {
  // The texts keep their buffers from mail to mail.
  mail_.senderLine.clear();
  mail_.fromLine.clear();
  mail_.recipients.clear();
  mail_.basenote = IndexRecord();
  mail_.article = NoteRecord();
  return mail_;
}


void MailCapture::takeApart(Mail& mail) {
  MailSender& s = sender_;
  parseMailSender(mail.senderLine, mail.fromLine, &s);
  mail.basenote.author = s.author;
  mail.article.author = s.author;
  mail.basenote.date = s.date;
  mail.article.date = s.date;
  mail.article.time = s.time;
  mail.article.handle = s.handle;
  mail.basenote.title = s.handle;
  mail.basenote.flag = '@';
}

void MailCapture::selectMailbox(const std::string& id) {
  // Made once per recipient: every mail goes to its mailbox and back.
  auto [mailbox, added] = mailboxes_.try_emplace(id);
  CatalogRecord& p = mailbox->second;
  if (added) {
    p.boardName = cutAndTrim(std::string(markers::kMailboxPrefix) + id, CatalogRecord::kNameWidth);
    p.boardTitle = std::string(markers::kMailboxTitle);
    p.fileName = mailboxFileName(id);
    p.kind = '*';
  }
  store_.pendingCatalog.assignKept(p);
  articles_.selectBoard();
}

void MailCapture::deliver(Mail& mail, ScratchFile& text, MailListEntry& entry, int32_t* mails) {
  // A mail whose text did not reach the scratch file whole is not stored.
  text.rewind();
  if (!text.status()) {
    articles_.noteNotStored(text.status());
    return;
  }
  // A text held in memory is split into its lines once, and every mailbox takes the bytes
  // that reading it gave; a longer one is read from the file for each.
  const bool any = !mail.recipients.empty() || config_.generalMailbox;
  const bool held = any && text.held() && articles_.gatherText(text.heldText(), entry.size, true, &mailText_);
  auto to = [&](const std::string& id) {
    selectMailbox(id);
    LineSource& source = text.rewind();
    addMailToMailbox(source, entry, mail.basenote, mail.article, mails, held ? &mailText_ : nullptr);
    // A scratch file that could not be read back gave no record (see storeText).
    if (!source.status()) articles_.noteNotStored(source.status());
  };
  if (mail.recipients.empty() && config_.generalMailbox) to("general");
  for (const std::string& id : mail.recipients) to(id);
}

void MailCapture::MailText::write() {
  file.writeLine(stored);
  total += static_cast<int64_t>(line.size()) + 1;
}

bool MailCapture::takeHeaderLine(LineSource& log, Mail& mail, MailText& text, bool senderLines) {
  if (markers::startsWith(text.line, "From: ")) {
    mail.fromLine.assign(text.line.data(), text.line.size());
  } else if (senderLines && markers::startsWith(text.line, "From ")) {
    mail.senderLine.assign(text.line.data(), text.line.size());
  } else if (isRecipientLine(text.line)) {
    scanRecipients(text.line, 3, mail);
    // Recipients run on in lines that start with a blank; a continue prompt between them
    // is neither stored nor scanned. The first other line ends them and is held.
    for (;;) {
      do {
        if (!readMailLine(log, text)) return false;
      } while (markers::startsWith(text.line, markers::kContinuePrompt));
      text.write();
      if (text.line.empty() || text.line[0] != ' ') break;
      scanRecipients(text.line, 0, mail);
    }
    text.held = true;
  } else if (text.line.empty()) {
    text.inBody = true;
  }
  return true;
}

int MailCapture::captureListedMail(MailList& list, LineSource& log, std::string_view numberLine, int32_t* mails) {
  Mail& mail = freshMail();
  MailListEntry* entry = list.findPending(numberAt(numberLine, markers::kMailNumber.size()));
  if (!entry) return 0;
  ScratchFile* text = articles_.scratch(mailPath_);
  if (!text) return 0;

  MailText t(*text, nullptr);
  while (t.total < entry->size) {
    if (!t.held && !readMailLine(log, t)) return 0;  // the log ended: dropped
    if (markers::startsWith(t.line, markers::kContinuePrompt)) {
      t.held = false;
      continue;
    }
    if (!t.held) t.write();
    t.held = false;
    if (t.inBody) continue;
    if (!takeHeaderLine(log, mail, t, true)) return 0;
  }
  takeApart(mail);
  deliver(mail, *text, *entry, mails);
  return 1;
}

int MailCapture::captureSeparatedMail(LineSource& log, std::string& line, int32_t* mails, bool* readLines) {
  *readLines = false;
  ScratchFile* text = articles_.scratch(mailPath_);
  if (!text) return 0;
  // Every mail starts afresh: no "From: " line and no recipients of the mail before.
  Mail& mail = freshMail();
  assignTrimmed(&mail.senderLine, line);

  // Every line read is copied into `line`: the caller goes on from the one that ended the
  // mail (or from the last one read, when the log ended).
  MailText t(*text, &line);
  t.line = line;
  for (;;) {
    if (!t.held) {
      if (!readMailLine(log, t)) return 0;  // the log ended: dropped
      *readLines = true;
    }
    if (markers::startsWith(t.line, markers::kContinuePrompt)) {
      t.held = false;
      continue;
    }
    if (!t.held) t.write();
    t.held = false;
    // The line that ends the mail is already its last stored line.
    if (markers::startsWith(t.line, markers::kMailSeparator) || markers::startsWith(t.line, config_.menuPrompt)) break;
    if (t.inBody) continue;
    // The sender's "From " line is the separator itself: only the listing scheme meets one
    // inside the header.
    if (!takeHeaderLine(log, mail, t, false)) return 0;
  }
  takeApart(mail);
  MailListEntry entry;
  entry.size = t.total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t.total);
  deliver(mail, *text, entry, mails);
  return 1;
}

int MailCapture::addMailToMailbox(LineSource& text, MailListEntry& entry, const IndexRecord& basenote,
                                  const NoteRecord& article, int32_t* mails, const HeldText* held) {
  if (!store_.boardFilesOpen()) return 0;
  store_.pendingBasenote.assignKept(basenote);
  store_.pendingArticle.assignKept(article);

  const SenderBasenote found = senders_.find(store_, cutAndTrim(basenote.author, 40));
  const int32_t largest = found.largest;
  int32_t sender = found.found ? found.number : -1, responses = found.responseCount;

  IndexRecord& pb = store_.pendingBasenote;
  NoteRecord& pa = store_.pendingArticle;
  if (sender < 0) {
    ScratchFile* greeting = articles_.scratch(greetingPath_);
    if (!greeting) return 0;
    greeting->write("\r\n\r\n\t" + pa.handle + std::string(markers::kGreetingSuffix) + "\r\n\r\n\r\n");
    greeting->rewind();
    if (!greeting->status()) {
      articles_.noteNotStored(greeting->status());
      return 0;
    }
    pb.number = largest + 1;
    pa.basenote = largest + 1;
    pa.response = 0;
    pb.responseCount = 0;
    pa.size = static_cast<int64_t>(pa.handle.size()) + 22;
    pa.offset = store_.textEnd();
    int32_t ownBasenotes = 0, ownResponses = 0;
    articles_.addArticle(greeting->rewind(), &ownBasenotes, &ownResponses, true);
    senders_.stored(store_, largest + 1);
    sender = largest + 1;
    responses = 0;
  }

  pb.number = sender;
  pa.basenote = sender;
  pa.response = responses + 1;
  pb.responseCount = responses + 1;
  pa.size = entry.size;
  pa.offset = store_.textEnd();
  int32_t ownBasenotes = 0;
  if (articles_.addArticle(text, &ownBasenotes, mails, true, held)) entry.pending = false;
  senders_.stored(store_, sender);
  return 1;
}

}  // namespace kobs
