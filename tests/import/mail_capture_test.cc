// Mail capture end to end, in the listing scheme and the separator scheme: mailbox boards
// and their files compared with records built from their layouts.
#include "import/mail_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "import/import_fixture.h"
#include "support/fault_env.h"

namespace kobs::testing {
namespace {

// " 番号 差出人   差出日時         行数/サイズ タイトル"
const std::string kListHeader =
    " \x94\xD4\x8D\x86 \x8D\xB7\x8Fo\x90l   \x8D\xB7\x8Fo\x93\xFA\x8E\x9E         "
    "\x8Ds\x90\x94/\x83T\x83\x43\x83Y \x83^\x83\x43\x83g\x83\x8B";
const std::string kMailNumber = "\x83\x81\x81[\x83\x8B\x94\xD4\x8D\x86";                          // メール番号
const std::string kMailboxTitle = "\x83\x81\x83\x43\x83\x8B\x83{\x83\x62\x83N\x83X";              // メイルボックス
const std::string kGreeting = "\x82\xB3\x82\xF1\x82\xA9\x82\xE7\x82\xCC\x83\x81\x83\x43\x83\x8B";  // さんからのメイル

// The size the listing shows for a mail: its lines as stored, each counted with one byte
// for its line end.
long mailSize(const std::vector<std::string>& lines) {
  long n = 0;
  for (const std::string& l : lines) n += static_cast<long>(l.size()) + 1;
  return n;
}
std::string stored(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}
// A listing line: number at 2, sender from 6, the size 22 bytes behind the date column.
std::string listLine(int number, long size) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "  %2d  sender00   95/03/07 22:15    1/%7ld subject", number, size);
  return buf;
}
std::string greeting(const std::string& handle) { return "\r\n\r\n\t" + handle + kGreeting + "\r\n\r\n\r\n"; }

std::vector<std::string> mailFrom(const std::string& sender, const std::string& handle,
                                  std::initializer_list<std::string> headers, const std::vector<std::string>& body) {
  std::vector<std::string> lines = {"From " + sender + " Tue Mar 07 22:15:09 1995", "From: " + sender + " (" + handle + ")"};
  lines.insert(lines.end(), headers);
  lines.push_back("");
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

std::string listedLog(const std::vector<std::vector<std::string>>& mails) {
  std::string log = kListHeader + "\r\n";
  for (size_t i = 0; i < mails.size(); ++i) log += listLine(static_cast<int>(i + 1), mailSize(mails[i])) + "\r\n";
  log += "\r\n";
  for (size_t i = 0; i < mails.size(); ++i) log += kMailNumber + " " + std::to_string(i + 1) + "\r\n" + stored(mails[i]);
  return log + "MENU>>\r\n";
}

class MailCaptureTest : public ImportTest {
 protected:
  MailCaptureTest() { addUsers({"abcd1234", "user0001"}); }
  void emptyStore() {
    std::filesystem::remove_all(dir.file("log"));
    dir.makeDir("log");
  }
};

TEST(MailboxFileName, FromTheUserId) {
  EXPECT_EQ(mailboxFileName("general"), "geeral");
  EXPECT_EQ(mailboxFileName("abcd1234"), "abd1234");
  EXPECT_EQ(mailboxFileName("ab"), "ab");
  EXPECT_EQ(mailboxFileName("abc"), "ab");                 // the third never counts
  EXPECT_EQ(mailboxFileName("abcdefghij"), "abdefgh");     // five from the fourth on
  EXPECT_EQ(mailboxFileName("\x82\xa0" "x\x83y"), "___y");  // a double-byte ID
  EXPECT_EQ(mailboxFileName("a\\b/c.d1"), "a__c_d1");  // "a\\" + "/c.d1"
}

TEST_F(MailCaptureTest, ListedMailGoesToEveryRecipientAsResponseToTheSendersBasenote) {
  auto m1 = mailFrom("abcd1234", "Taro", {"To: user0001, abcd1234", "Subject: hi"}, {"first body"});
  auto m2 = mailFrom("abcd1234", "Taro", {"To: user0001"}, {"second body"});
  EXPECT_EQ(summary(importLog(listedLog({m1, m2}))), "3 mails included.\n");

  EXPECT_EQ(catalog(), catalogRec("mailbox.user0001", kMailboxTitle, "usr0001", '*') +
                           catalogRec("mailbox.abcd1234", kMailboxTitle, "abd1234", '*'));
  std::string g = greeting("Taro"), t1 = stored(m1), t2 = stored(m2);
  EXPECT_EQ(store("usr0001r.kob"), g + t1 + t2);
  EXPECT_EQ(store("usr0001i.kob"), indexRec(true, 1, '@', "95/03/07", "abcd1234", 2, "Taro"));
  EXPECT_EQ(store("usr0001n.kob"),
            noteRec(true, 1, 0, "95/03/07", "22:15", "abcd1234", "Taro", g.size(), 0) +
                noteRec(true, 1, 1, "95/03/07", "22:15", "abcd1234", "Taro", t1.size(), g.size()) +
                noteRec(true, 1, 2, "95/03/07", "22:15", "abcd1234", "Taro", t2.size(), g.size() + t1.size()));
  EXPECT_EQ(store("abd1234r.kob"), g + t1);
  EXPECT_FALSE(dir.exists("tmp/readmail.tmp"));
  EXPECT_FALSE(dir.exists("tmp/basenote.tmp"));
}

// Articles of one board in a row keep their board's selection; one that follows a mail, an
// announcement or another board's article (the same board's header all the same) is stored
// into its board again, not into the board selected in between.
TEST_F(MailCaptureTest, AnArticleAfterAMailOrAnAnnouncementGoesToItsOwnBoard) {
  config.announcementHeaders = {"Secretariat news (ann.news)"};
  auto chat = [](long number, const std::string& text) {
    Screen s;
    s.number = number;
    s.text = {text};
    return s.sized();
  };
  Screen other = chat(1, "elsewhere");
  other.board = "pc.other";
  auto mail = mailFrom("abcd1234", "Taro", {"To: user0001"}, {"mail body"});
  const std::string news = "== Secretariat news (ann.news)\r\n[ NEWS 1 ]\r\nTitle: Item\r\nBytes: 5  Date: "
                           "1995/03/07 10:23\r\nnews\r\n";
  const std::string log = chat(1, "one").render() + chat(2, "two").render() + listedLog({mail}) +
                          chat(3, "three").render() + news + chat(4, "four").render() + chat(5, "five").render() +
                          other.render() + chat(6, "six").render() + chat(7, "seven").render();
  EXPECT_EQ(summary(importLog(log)), "8 basenotes & 1 mail & 1 news included.\n");
  EXPECT_EQ(store("001pcchr.kob"), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\n");
  EXPECT_EQ(store("usr0001r.kob"), greeting("Taro") + stored(mail));
  EXPECT_EQ(store("003pcotr.kob"), "elsewhere\r\n");
  EXPECT_EQ(store("002anner.kob"), "\r\n\r\nItem\r\n\r\nnews\r\n");
}

TEST_F(MailCaptureTest, RecipientLines) {
  struct Case {
    std::vector<std::string> headers;
    bool general;
    std::string summary;
    std::vector<std::string> boards;
    size_t firstBoardNotes;  // note records of the first board: greeting and mails
  } cases[] = {
      {{"To: ABCD1234@ascii-net.or.jp"}, false, "1 mail included.\n", {"mailbox.abcd1234"}, 2},
      {{"To: abcd1234@elsewhere.example"}, false, "No message include.\n", {}, 0},
      {{"To: abc user0001"}, false, "No message include.\n", {}, 0},  // a short token ends the line
      {{"To: abcd1234,", "     user0001"}, false, "2 mails included.\n", {"mailbox.abcd1234", "mailbox.user0001"}, 2},
      {{"To: nobody99", "Cc: user0001"}, false, "1 mail included.\n", {"mailbox.user0001"}, 2},
      {{"To: abcd1234 abcd1234"}, false, "2 mails included.\n", {"mailbox.abcd1234"}, 3},
      {{"To: nobody99"}, false, "No message include.\n", {}, 0},
      {{"To: nobody99"}, true, "1 mail included.\n", {"mailbox.general"}, 2},
  };
  for (const Case& c : cases) {
    emptyStore();
    config.generalMailbox = c.general;
    std::vector<std::string> m = {"From sender00 Tue Mar 07 22:15:09 1995", "From: sender00 (S)"};
    m.insert(m.end(), c.headers.begin(), c.headers.end());
    m.push_back("");
    m.push_back("body");
    std::string out = importLog(listedLog({m}));
    EXPECT_EQ(summary(out), c.summary) << c.headers[0];
    std::string expected;
    for (const std::string& b : c.boards) {
      std::string id = b.substr(8);
      expected += catalogRec(b, kMailboxTitle, mailboxFileName(id), '*');
    }
    EXPECT_EQ(catalog(), expected) << c.headers[0];
    if (!c.boards.empty()) {
      EXPECT_EQ(store(mailboxFileName(c.boards[0].substr(8)) + "n.kob").size(), c.firstBoardNotes * 114)
          << c.headers[0];
    }
  }
}

TEST_F(MailCaptureTest, MailShownTwiceAfterOneListingIsStoredOnceAndAgainInTheNextLog) {
  auto m = mailFrom("sender00", "S", {"To: abcd1234"}, {"body"});
  std::string log = listedLog({m});
  log += kMailNumber + " 1\r\n" + stored(m);  // shown again
  EXPECT_EQ(summary(importLog(log)), "1 mail included.\n");
  // A second import stores it again, as a further response.
  EXPECT_EQ(summary(importLog(log)), "1 mail included.\n");
  std::string notes = store("abd1234n.kob");
  ASSERT_EQ(notes.size(), 3 * 114u);
  EXPECT_EQ(notes.substr(114 * 2, 14), "000001 000002 ");
}

TEST_F(MailCaptureTest, ListingOfMoreThanFiftyMails) {
  std::vector<std::vector<std::string>> mails;
  for (int i = 0; i < 60; ++i) mails.push_back(mailFrom("sender00", "S", {"To: abcd1234"}, {"mail " + std::to_string(i)}));
  EXPECT_EQ(summary(importLog(listedLog(mails))), "60 mails included.\n");
}

TEST_F(MailCaptureTest, StoredMailKeepsEscapesOfJisText) {
  std::string jis = "\x1b$B$3$s$K$A$O\x1b(J";
  // Other control bytes are replaced, also in a line that keeps its ESC.
  auto m = mailFrom("sender00", "S", {"To: abcd1234"}, {jis, std::string("ctrl\x01here"), "\x1b(Jmix\x02" "ed\x1b"});
  importLog(listedLog({m}));
  std::string text = store("abd1234r.kob");
  EXPECT_NE(text.find(jis + "\r\nctrl_here\r\n\x1b(Jmix_ed\r\n"), std::string::npos);
}

TEST_F(MailCaptureTest, LogEndingInsideAMailDropsIt) {
  auto m = mailFrom("sender00", "S", {"To: abcd1234"}, {"body"});
  std::string log = listedLog({m});
  log = log.substr(0, log.find("body"));  // cut inside the mail
  EXPECT_EQ(summary(importLog(log)), "No message include.\n");
  EXPECT_EQ(catalog(), "");
  EXPECT_FALSE(dir.exists("tmp/readmail.tmp"));
}

TEST_F(MailCaptureTest, SeparatorSchemeEndsAtNextFromOrMenuPromptAndStartsEachMailAfresh) {
  config.mailBySeparator = true;
  std::vector<std::string> first = {"From: abcd1234 (Taro)", "To: user0001, abcd1234", "", "hello"};
  // No "From: " line and one recipient: nothing may carry over from the mail before.
  std::vector<std::string> second = {"To: user0001", "", "again"};
  std::string from1 = "From abcd1234 Tue Mar 07 22:15:09 1995";
  std::string from2 = "From abcd1234 Wed Apr 12 01:02:03 1995";
  std::string log = kListHeader + "\r\n" + listLine(1, 10) + "\r\n\r\n";  // no listing scheme with #reg
  log += from1 + "\r\n" + stored(first) + from2 + "\r\n" + stored(second) + "MENU>> \r\n" + "after\r\n";
  EXPECT_EQ(summary(importLog(log)), "3 mails included.\n");

  // The next mail's "From " line is the last line of the mail before; the menu prompt
  // the last line of the last one.
  std::string t1 = stored(first) + from2 + "\r\n";
  std::string t2 = stored(second) + "MENU>>\r\n";
  std::string g = greeting("Taro");
  std::string g2 = greeting("");
  EXPECT_EQ(store("usr0001r.kob"), g + t1 + t2);
  EXPECT_EQ(store("usr0001n.kob"),
            noteRec(true, 1, 0, "95/03/07", "22:15", "abcd1234", "Taro", g.size(), 0) +
                noteRec(true, 1, 1, "95/03/07", "22:15", "abcd1234", "Taro", t1.size(), g.size()) +
                noteRec(true, 1, 2, "95/04/12", "01:02", "abcd1234", "", t2.size(), g.size() + t1.size()));
  EXPECT_EQ(store("abd1234r.kob"), g + t1);
}

// The service's pager prompt (with the key typed at it) between a "To:" line and its
// continuation line: skipped,
// so the recipient behind it is still found and the stored text (and the size the listing
// counts) has no prompt in it. Both schemes share this.
TEST_F(MailCaptureTest, ContinuePromptAmongRecipientLinesIsNeitherStoredNorScanned) {
  std::vector<std::string> shown = mailFrom("sender00", "S", {"To: abcd1234,", kPrompt + "y", "     user0001"}, {"body"});
  std::vector<std::string> kept = mailFrom("sender00", "S", {"To: abcd1234,", "     user0001"}, {"body"});
  std::string g = greeting("S");

  std::string listed = kListHeader + "\r\n" + listLine(1, mailSize(kept)) + "\r\n\r\n" + kMailNumber + " 1\r\n" +
                       stored(shown) + "MENU>>\r\n";
  EXPECT_EQ(summary(importLog(listed)), "2 mails included.\n");
  EXPECT_EQ(store("abd1234r.kob"), g + stored(kept));
  EXPECT_EQ(store("usr0001r.kob"), g + stored(kept));

  emptyStore();
  config.mailBySeparator = true;
  EXPECT_EQ(summary(importLog(stored(shown) + "MENU>>\r\n")), "2 mails included.\n");
  // The "From " line that starts the mail is not part of its text; the menu prompt ends it.
  std::string text = stored(std::vector<std::string>(kept.begin() + 1, kept.end())) + "MENU>>\r\n";
  EXPECT_EQ(store("abd1234r.kob"), g + text);
  EXPECT_EQ(store("usr0001r.kob"), g + text);
}

TEST_F(MailCaptureTest, WithoutSeparatorSchemeFromLinesAreOrdinary) {
  std::string log = "From abcd1234 Tue Mar 07 22:15:09 1995\r\nTo: abcd1234\r\n\r\nbody\r\nMENU>>\r\n";
  EXPECT_EQ(summary(importLog(log)), "No message include.\n");
  config.mailBySeparator = true;
  EXPECT_EQ(summary(importLog(log)), "1 mail included.\n");
}


// Scratch files that cannot be created: nothing is stored for the screen, and the import
// goes on with the lines that follow.
TEST_F(MailCaptureTest, ScratchFilesThatCannotBeCreatedStoreNothing) {
  FaultEnv faults;
  faults.failOpen("readmail.tmp", true);
  auto m = mailFrom("sender00", "S", {"To: abcd1234"}, {"body"});
  Screen after;
  after.text = {"after"};
  after.sized();
  std::string log = listedLog({m}) + after.render();
  // The mail is not stored, the rest of the log is, and the run says what failed.
  EXPECT_EQ(summary(importLogsWith(faults, {log})), "1 basenote included.\n");
  EXPECT_EQ(catalog(), catalogRec("pc.chat", "Chat board", "001pcch", ' '));
  EXPECT_FALSE(lastRunOk);
  EXPECT_NE(errors.find("readmail.tmp"), std::string::npos) << errors;
}

// The import keeps the boards it left open; when the process is out of file handles as a
// scratch file is made, those boards go to the disk and close, and the mail is stored.
TEST_F(MailCaptureTest, ScratchFileOutOfFileHandlesClosesTheBoardsKeptOpenAndGoesOn) {
  FaultEnv faults;
  faults.failOpens("readmail.tmp", EMFILE, 1);
  Screen chat;
  chat.text = {"chat"};
  chat.sized();
  Screen other = chat;
  other.boardTitle = "Misc talk";
  other.board = "chat";
  auto m = mailFrom("sender00", "S", {"To: abcd1234"}, {"body"});
  std::string log = chat.render() + other.render() + listedLog({m});
  EXPECT_EQ(summary(importLogsWith(faults, {log})), "2 basenotes & 1 mail included.\n");
  EXPECT_TRUE(lastRunOk) << errors;
  EXPECT_EQ(store("001pcchr.kob"), chat.stored());
}

TEST_F(MailCaptureTest, FullScratchDirectoryStoresNoMailAndSaysSo) {
  // The scratch file is made, but the mail's text, too long to be held in memory, does not
  // reach it.
  FaultEnv faults;
  faults.setWriteBudget(10);
  auto m = mailFrom("sender00", "S", {"To: abcd1234"}, std::vector<std::string>(300, std::string(250, 'x')));
  importLogsWith(faults, {listedLog({m})});
  EXPECT_FALSE(lastRunOk);
  EXPECT_NE(errors.find("readmail.tmp"), std::string::npos) << errors;
  EXPECT_EQ(catalog(), "");
  EXPECT_FALSE(dir.exists("tmp/readmail.tmp"));
}

TEST_F(MailCaptureTest, LinkInPlaceOfTheScratchFileIsRemovedNotFollowed) {
  dir.write("precious", "keep");
  ASSERT_EQ(::symlink(dir.file("precious").c_str(), dir.file("tmp/readmail.tmp").c_str()), 0);
  auto m = mailFrom("sender00", "S", {"To: abcd1234"}, {"body"});
  EXPECT_EQ(summary(importLog(listedLog({m}))), "1 mail included.\n");
  EXPECT_TRUE(lastRunOk);
  EXPECT_EQ(dir.read("precious"), "keep");
}

TEST_F(MailCaptureTest, SeparatorSchemeLeavesItsLoopWhenTheMailCannotBeRead) {
  FaultEnv faults;
  faults.failOpen("readmail.tmp", true);
  config.mailBySeparator = true;
  std::string log = "From abcd1234 Tue Mar 07 22:15:09 1995\r\nTo: abcd1234\r\n\r\nbody\r\nMENU>>\r\n";
  EXPECT_EQ(summary(importLogsWith(faults, {log})), "No message include.\n");
}

// A disk that fills at any point of the import leaves whole records only, each pointing at
// text that is in the text file; budgets from none to enough reach the states between.
TEST_F(MailCaptureTest, FullDiskLeavesOnlyWholeRecords) {
  std::vector<std::vector<std::string>> mails;
  for (int i = 0; i < 30; ++i) mails.push_back(mailFrom("sender" + std::to_string(10 + i), "S", {"To: abcd1234"}, {"mail"}));
  importLogs({listedLog(mails)});
  const size_t whole = store("abd1234i.kob").size() + store("abd1234n.kob").size() + store("abd1234r.kob").size();
  ASSERT_GT(store("abd1234n.kob").size(), 0u);
  bool partial = false;
  for (long budget = 0; budget <= 200000; budget = budget * 3 / 2 + 500) {
    emptyStore();
    FaultEnv faults;
    faults.setWriteBudget(budget);
    importLogsWith(faults, {listedLog(mails)});
    EXPECT_EQ(catalog().size() % 82, 0u) << budget;
    EXPECT_EQ(store("abd1234i.kob").size() % 139, 0u) << budget;
    const std::string notes = store("abd1234n.kob");
    ASSERT_EQ(notes.size() % 114, 0u) << budget;
    // Texts reach the disk before the records that point at them.
    const std::string text = store("abd1234r.kob");
    for (size_t at = 0; at < notes.size(); at += 114) {
      const long size = std::stol(notes.substr(at + 89, 10));
      const long offset = std::stol(notes.substr(at + 100, 12));
      EXPECT_LE(static_cast<size_t>(offset + size), text.size()) << budget << " record " << at / 114;
    }
    const size_t held = store("abd1234i.kob").size() + notes.size() + store("abd1234r.kob").size();
    if (held > 0 && held < whole) partial = true;
  }
  EXPECT_TRUE(partial) << "no budget stopped the import part of the way";
}

}  // namespace
}  // namespace kobs::testing
