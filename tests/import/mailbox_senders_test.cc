// The table of a mailbox's senders against the scan of its index records from the first
// on: the same answer before every mail, on a board that held awkward records before the
// import (an author twice, a number twice, archive numbers, the largest number at 9999),
// while the board is left for another and taken up again, after a write of something else
// to it, and once it has been closed and opened afresh.
#include "import/mailbox_senders.h"

#include <gtest/gtest.h>

#include "import/article_capture.h"
#include "import/import_fixture.h"
#include "import/scratch_file.h"

namespace kobs::testing {
namespace {

const std::string kMailboxTitle = "\x83\x81\x83\x43\x83\x8B\x83{\x83\x62\x83N\x83X";  // メイルボックス

class MailboxSendersTest : public ImportTest {
 protected:
  MailboxSendersTest() {
    dir.write("log/notefile.kob", catalogRec("mailbox.abcd1234", kMailboxTitle, "abd1234", '*') +
                                      catalogRec("pc.chat", "Chat board", "001pcch", ' '));
    // In order, as a board without its unsorted mark is.
    dir.write("log/abd1234i.kob", indexRec(true, 1, '@', "95/01/01", "alice", 2, "A") +
                                      indexRec(true, 3, '@', "95/01/02", "bob", 1, "B") +
                                      indexRec(true, 3, '@', "95/01/03", "dave", 0, "D") +
                                      indexRec(true, 5, '@', "95/01/04", "alice", 7, "A again") +
                                      indexRec(true, 9999, '@', "95/01/05", "erin", 3, "E") +
                                      indexRec(true, 10001, '@', "95/01/06", "carol", 4, "C"));
    dir.write("log/abd1234n.kob", "");
    dir.write("log/abd1234r.kob", "");
  }

  void select(const std::string& name, const std::string& title, const std::string& file, char kind) {
    store.pendingCatalog.boardName = name;
    store.pendingCatalog.boardTitle = title;
    store.pendingCatalog.fileName = file;
    store.pendingCatalog.kind = kind;
    articles.selectBoard();
  }
  void selectMailbox() { select("mailbox.abcd1234", kMailboxTitle, "abd1234", '*'); }

  // The table and the scan agree for every sender known or not.
  void expectAgreement(const std::string& when) {
    for (const char* who : {"alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi", "nobody"}) {
      SenderBasenote table = senders.find(store, who);
      SenderBasenote scan = scanForSender(store, who);
      ASSERT_EQ(table.found, scan.found) << when << ": " << who;
      if (scan.found) {
        EXPECT_EQ(table.number, scan.number) << when << ": " << who;
        EXPECT_EQ(table.responseCount, scan.responseCount) << when << ": " << who;
      } else {
        EXPECT_EQ(table.largest, scan.largest) << when << ": " << who;
      }
    }
  }

  // What the mail capture stores for one mail: the sender's basenote when it has none, then
  // the mail as its next response.
  void storeMail(const std::string& sender, const std::string& date) {
    SenderBasenote found = senders.find(store, sender);
    int32_t number = found.number, responses = found.responseCount;
    if (!found.found) {
      number = found.largest + 1;
      responses = 0;
      storeArticle(sender, date, number, 0, "\r\n\r\n\tgreeting\r\n\r\n\r\n");
    }
    storeArticle(sender, date, number, responses + 1, "mail from " + sender + "\r\n");
  }
  void storeArticle(const std::string& sender, const std::string& date, int32_t number, int32_t response,
                    const std::string& text) {
    IndexRecord& b = store.pendingBasenote;
    NoteRecord& a = store.pendingArticle;
    b = IndexRecord();
    a = NoteRecord();
    b.author = a.author = sender;
    b.date = a.date = date;
    a.time = "10:00";
    b.title = a.handle = "handle";
    b.flag = '@';
    b.number = a.basenote = number;
    a.response = b.responseCount = response;
    a.size = static_cast<int64_t>(text.size());
    a.offset = store.textEnd();
    ScratchFile source(env, config.tempDir + "mail.tmp");
    source.write(text);
    int32_t basenotes = 0, responses = 0;
    articles.addArticle(source.rewind(), &basenotes, &responses, true);
    senders.stored(store, number);
  }

  NoteStore store{env, config};
  ArticleCapture articles{store, env, config};
  MailboxSenders senders;
};

TEST_F(MailboxSendersTest, TableAnswersAsTheScanOfTheIndexRecords) {
  ASSERT_EQ(store.openCatalog(), CatalogOpen::kOpened);
  store.setSortOnClose(true);
  store.setKeepBoardsOpen(true);
  selectMailbox();
  ASSERT_TRUE(store.boardFilesOpen());
  expectAgreement("records on the disk");

  struct Mail {
    const char* sender;
    const char* date;
  } mails[] = {
      {"alice", "95/02/01"},  // her first record counts, not the second
      {"bob", "95/02/01"},    // number 3 is held by dave too
      {"carol", "95/02/01"},  // an archive number
      {"frank", "95/02/02"},  // new: number 10000, above the largest below it
      {"grace", "95/02/02"},  // new: number 10000 again, same date as frank's basenote
      {"heidi", "95/02/03"},  // new: number 10000 again, another date: the one there moves
      {"alice", "95/02/04"},
      {"frank", "95/02/04"},
  };
  for (const Mail& m : mails) {
    storeMail(m.sender, m.date);
    expectAgreement(std::string("after a mail from ") + m.sender);
  }

  // Something else writes to the board (an article display of the mailbox read on the
  // service, say).
  ASSERT_EQ(store.readIndexRecord(0), 1);
  store.currentIndex.responseCount = 40;
  ASSERT_EQ(store.writeIndexRecord(0), 1);
  expectAgreement("after another write");

  // Left for another board and taken up again while the store keeps it open.
  select("pc.chat", "Chat board", "001pcch", ' ');
  selectMailbox();
  expectAgreement("taken up again");
  storeMail("erin", "95/02/05");
  expectAgreement("after a mail from erin");

  // Closed (sorted) and opened afresh.
  articles.finishLog();
  selectMailbox();
  ASSERT_TRUE(store.boardFilesOpen());
  expectAgreement("opened afresh");
  storeMail("grace", "95/02/06");
  storeMail("nobody", "95/02/06");
  expectAgreement("after mails to the board opened afresh");
  ASSERT_FALSE(store.writeFailed()) << store.writeFailure().message();
}

}  // namespace
}  // namespace kobs::testing
