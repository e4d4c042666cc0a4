// Mail capture: every mail read on the service is copied into the mailbox board
// ("mailbox." + ID) of each local user it is addressed to, as a response to its sender's
// basenote there (created with a greeting text on the sender's first mail). Two log
// schemes: the listing scheme (a mail listing, then mails introduced by "メール番号" and
// sized by the listing) and the separator scheme (each mail begins with a "From " line
// and ends at the next one or at the service's menu prompt).
//
// What must stay true: a mail is stored only when it was read whole; the temporary files
// (readmail.tmp, basenote.tmp in #tmp) are deleted on every path; the listing table and the
// recipient list have no fixed size; the stored text keeps the ESC bytes of JIS-coded
// Internet mail while the header lines are recognised on the trimmed line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "import/article_capture.h"
#include "import/log_source.h"
#include "import/mail_header.h"
#include "import/mailbox_senders.h"
#include "platform/env.h"
#include "store/catalog_record.h"
#include "store/index_record.h"
#include "store/note_record.h"
#include "users/user_file.h"

namespace kobs {

// The mailbox board's file name for a user ID: its first two characters and up to five
// from its fourth on ("general" gives "geeral"); bytes other than ASCII letters, digits,
// '-' and '_' become '_'.
std::string mailboxFileName(std::string_view id);

class MailCapture {
 public:
  MailCapture(ArticleCapture& articles, UserFile& users, Env& env, const Config& config);

  // Reads the listing lines behind a listing header into the table (emptied first).
  void readMailList(MailList& list, LineSource& log);
  // Listing scheme: the mail whose "メール番号" line has just been read.
  int captureListedMail(MailList& list, LineSource& log, std::string_view numberLine, int32_t* mails);
  // Separator scheme: `line` holds the mail's "From " line on entry and, on return, the
  // line that ended the mail. *readLines tells whether any line was read from the log.
  int captureSeparatedMail(LineSource& log, std::string& line, int32_t* mails, bool* readLines);

 private:
  struct Mail {
    std::string senderLine;
    std::string fromLine;
    std::vector<std::string> recipients;
    IndexRecord basenote;
    NoteRecord article;
  };
  // A mail as it is copied line by line into its temporary file: the line last read
  // (trimmed, for recognising header lines) and its stored form, the byte count of the text
  // so far as the listing counts it (trimmed line and one byte for its end), and whether the
  // line is held for the next round of the caller's loop (read already, stored already).
  // The line and its stored form are views into the log's buffer while trimming only cut
  // the line's end, as it mostly does; valid until the next read.
  struct MailText {
    MailText(ScratchFile& f, std::string* k) : file(f), keep(k) {}
    ScratchFile& file;
    std::string* keep;  // where each line is copied to outlive the mail (nullptr: nowhere)
    std::string_view line, stored;
    std::string lineCopy, storedCopy;  // a line whose control bytes were replaced
    int64_t total = 0;
    bool held = false;
    bool inBody = false;
    void write();
  };

  // Reads one line into the text's line and its form to store (trimmed, ESC bytes kept).
  static bool readMailLine(LineSource& log, MailText& text);
  void scanRecipients(std::string_view line, size_t start, Mail& mail);
  // A line of the mail's header, already stored: keeps the "From: " line (and the "From "
  // sender line where senderLines is set), scans a "To:"/"Cc:" line and the continuation
  // lines behind it for local recipients, and marks the blank line that starts the body.
  // False when the log ended inside the recipient lines.
  bool takeHeaderLine(LineSource& log, Mail& mail, MailText& text, bool senderLines);
  void takeApart(Mail& mail);
  void selectMailbox(const std::string& id);
  void deliver(Mail& mail, ScratchFile& text, MailListEntry& entry, int32_t* mails);
  // `held`: the mail's text as gatherText took it (the source is then not read), or null.
  int addMailToMailbox(LineSource& text, MailListEntry& entry, const IndexRecord& basenote,
                       const NoteRecord& article, int32_t* mails, const HeldText* held);
  // The mail as it is read, one for every mail in turn.
  Mail& freshMail();

  Mail mail_;
  MailSender sender_;  // what its sender lines say
  std::string token_;  // a recipient token as it is looked up
  const std::string mailPath_, greetingPath_;  // the scratch files' paths in #tmp
  HeldText mailText_;  // the text of the mail being delivered, when held
  ArticleCapture& articles_;
  NoteStore& store_;
  UserFile& users_;
  const Config& config_;
  MailboxSenders senders_;
  std::unordered_map<std::string, CatalogRecord> mailboxes_;  // by user ID: the board selected
};

}  // namespace kobs
