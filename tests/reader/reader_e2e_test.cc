// Whole reader sessions of kobs from a pipe on a dumb terminal, as a script drives them:
// log in, the board list, reading with read marks, next unread through a board, a search,
// saving and appending, composing a response, a mail and a new basenote with an editor
// that edits the file with sed, the upload list window, quitting. Afterwards the read-mark
// file, the upload list and the message files are compared byte for byte with their
// layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/board_fixture.h"
#include "support/kobs_run.h"
#include "support/reader_fixture.h"

namespace kobs::testing {
namespace {

std::string entry(const std::string& kind, const std::string& target, const std::string& detail, int number) {
  char path[32];
  std::snprintf(path, sizeof path, "upl\\%05dupl", number);
  return kind + "\r\n" + target + "\r\n" + detail + "\r\n" + path + "\r\n";
}

class ReaderSessionTest : public ::testing::Test {
 protected:
  ReaderSessionTest() {
    // sig.test: basenote 1 with responses 1 and 2, basenote 3 alone, basenote 5 with one.
    std::string text, notes, index;
    auto add = [&](long base, long response, const std::string& author, const std::string& body) {
      notes += noteLine(false, base, response, "95/03/07", author, static_cast<long>(body.size()),
                        static_cast<long>(text.size()), author == "xyz00001" ? "Jiro" : "Saburo");
      text += body;
    };
    add(1, 0, "xyz00001", "Where to buy memory?\r\n");
    add(1, 1, "qrs00002", "Akihabara.\r\n");
    add(1, 2, "xyz00001", "Thanks.\r\n");
    add(3, 0, "qrs00002", "A lone note.\r\n");
    add(5, 0, "xyz00001", "Tabs in MIFES\r\n");
    add(5, 1, "qrs00002", "Set it to 4.\r\n");
    index = indexLine(false, 1, "95/03/07", "xyz00001", 2, "Memory") + indexLine(false, 3, "95/03/07", "qrs00002", 0, "Lone") +
            indexLine(false, 5, "95/03/07", "xyz00001", 1, "Tabs");
    box.write("log/notefile.kob", catalogLine("sig.test", "sigtst", ' ', "Test board") +
                                      catalogLine("mailbox.other", "mbother", '*', "Mail"));
    box.write("log/sigtsti.kob", index);
    box.write("log/sigtstn.kob", notes);
    box.write("log/sigtstr.kob", text);
    box.write("usr/userfile.kob", userFileLine("abcd1234", ' ', "Taro", "usr\\abcd1234"));
    box.addConfig("#cpw\r\nno\r\n#sig\r\n$C-- $H $r$C\r\n$C-- $H$C\r\n");
  }

  KobsRunResult read(const std::string& keys, const std::string& editor = "false") {
    KobsRunOptions options;
    options.input = keys;
    options.environment["EDITOR"] = editor;
    options.environment["VISUAL"] = "";
    return box.run({"abcd1234"}, options);
  }

  std::string marks() { return box.exists("usr/abcd1234.seq") ? box.read("usr/abcd1234.seq") : ""; }
  std::string list() { return box.exists("usr/abcd1234.kob") ? box.read("usr/abcd1234.kob") : ""; }

  KobsSandbox box;
};

TEST_F(ReaderSessionTest, ReadingWithMarksThenNextUnreadThroughTheBoard) {
  // Enter opens board 1 at basenote 1; n, n read on to 1/2; q marks it and leaves.
  KobsRunResult first = read("\rnnq\x04");
  ASSERT_EQ(first.exitStatus, 0) << first.output << first.errors;
  EXPECT_EQ(marks(), readMarkLine("sig.test", 1, 2));
  EXPECT_NE(first.output.find("[ NOTES ]\n"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("[ RESPONSE:   2 of   2 ]"), std::string::npos) << first.output;
  EXPECT_FALSE(box.exists("tmp/kobs0000.tmp"));

  // With #new on, l on the board list (which marks the board '+') opens the first unread
  // basenote (5); l reads on to 5/1, then no unread article is left, and the next l goes
  // back to the board list.
  box.addConfig("#cpw\r\nno\r\n#new\r\nyes\r\n");
  KobsRunResult second = read("llll\x04");
  ASSERT_EQ(second.exitStatus, 0) << second.output;
  EXPECT_NE(second.output.find(" Note 5 Test board (sig.test)"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("[ no unread article ]"), std::string::npos) << second.output;
  EXPECT_EQ(marks(), readMarkLine("sig.test", 1, 2) + readMarkLine("sig.test", 5, 1));
  EXPECT_NE(second.output.find("---->   1+sig.test [ Test board ]"), std::string::npos) << second.output;
}

TEST_F(ReaderSessionTest, DroppedBasenotesAreLeftOutOfTheSelectiveReadList) {
  // b 3 jumps to basenote 3; U drops it; z marks and ends the reader.
  KobsRunResult run = read("\rb3\rUz");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(marks(), readMarkLine("sig.test", 3, 10000) + readMarkLine("sig.test", 5, 0));
  KobsRunResult u = box.run({"u"});
  ASSERT_EQ(u.exitStatus, 0) << u.output;
  std::string selread = box.read("mcr/selread.lst");
  EXPECT_NE(selread.find("sig.test\r\n-s 1 -e 2\r\n-s 4 -e 999\r\n\r\n"), std::string::npos) << selread;
}

TEST_F(ReaderSessionTest, SearchSaveAndAppend) {
  // ] finds the next article by Saburo's ID; s saves it; s again appends the same copy.
  KobsRunResult run = read("\r]qrs\rssaved.txt\rnssaved.txt\ran]\rQ\x04");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("[ find author ]"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[ save message ]"), std::string::npos) << run.output;
  std::string saved = box.read("saved.txt");
  ASSERT_EQ(saved.size() % 2, 0u);
  EXPECT_EQ(saved.substr(0, saved.size() / 2), saved.substr(saved.size() / 2));
  EXPECT_NE(saved.find("Akihabara.\r\n"), std::string::npos);
  // The search text is kept: "]" with Enter searches for it again.
  EXPECT_NE(run.output.find("Search String:qrs"), std::string::npos) << run.output;
}

TEST_F(ReaderSessionTest, ComposedResponseMailAndNewBasenoteAreQueuedAsTheMacroReadsThem) {
  const std::string editor = "sed -i -e 1s/^/hello/";
  // w: a response to basenote 1; m: a mail; i, w: a new basenote with one response (y),
  // then no more (n), q back to the board list.
  KobsRunResult run = read("\rwmxyz00001\rHi\riwNew topic\ryn" "q\x04", editor);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(list(), entry("response", "sig.test", "1", 0) + entry("postmail", "xyz00001", "Hi", 1) +
                        entry("new_base", "sig.test", "New topic", 2) + entry("new_res", "sig.test", "New topic", 3));
  EXPECT_EQ(box.read("upl/00000upl"), "hello\r\n\r\n-- Taro res.2\r\n");
  EXPECT_EQ(box.read("upl/00001upl"), "hello\r\n\r\n-- Taro\r\n");
  EXPECT_EQ(box.read("upl/00002upl"), "hello\r\n");  // a new basenote has no signature
  EXPECT_EQ(box.read("upl/00003upl"), "hello\r\n\r\n-- Taro\r\n");
}

TEST_F(ReaderSessionTest, QuotingKeysQuoteTheArticleInTheMessage) {
  // W: a response quoting basenote 1; n, M: a mail quoting response 1/1.
  KobsRunResult run = read("\rWnMxyz00001\rRe\rQ\x04", "sed -i -e 1s/^/hi/");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(list(), entry("response", "sig.test", "1", 0) + entry("postmail", "xyz00001", "Re", 1));
  std::string response = box.read("upl/00000upl");
  EXPECT_EQ(response.rfind("hi\r\n>Where to buy memory?\r\n", 0), 0u) << response;
  EXPECT_NE(response.find("written by xyz00001 (Jiro)"), std::string::npos) << response;
  std::string mail = box.read("upl/00001upl");
  EXPECT_EQ(mail.rfind("hi\r\n>Akihabara.\r\n", 0), 0u) << mail;
  EXPECT_NE(mail.find("written by qrs00002 (Saburo)"), std::string::npos) << mail;
}

TEST_F(ReaderSessionTest, AReplyToAMailTakesItsSubject) {
  // The user's mailbox as the third board: the sender's basenote and one mail.
  std::string mail = "Subject: Lunch\r\n\r\nShall we?\r\n";
  box.write("log/notefile.kob", box.read("log/notefile.kob") + catalogLine("mailbox.abcd1234", "mbabcd", '*', "Mail"));
  box.write("log/mbabcdi.kob", indexLine(true, 1, "95/03/07", "xyz00001", 1, "Jiro"));
  box.write("log/mbabcdn.kob", noteLine(true, 1, 0, "95/03/07", "xyz00001", 0, 0, "Jiro") +
                                   noteLine(true, 1, 1, "95/03/07", "xyz00001", static_cast<long>(mail.size()), 0, "Jiro"));
  box.write("log/mbabcdr.kob", mail);
  // 3 Enter chooses board 3; n moves to the mail; r offers "Re:  Lunch"; Enter takes it.
  KobsRunResult run = read("3\r\rnr\rQ\x04", "sed -i -e 1s/^/ok/");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("Subject:Re:  Lunch"), std::string::npos) << run.output;
  EXPECT_EQ(list(), entry("postmail", "xyz00001", "Re:  Lunch", 0));
}

TEST_F(ReaderSessionTest, AnEditorThatChangesNothingQueuesNothingAndSaysSo) {
  KobsRunResult run = read("\rwq\x04", "true");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("[ unchanged message, not queued ]"), std::string::npos) << run.output;
  EXPECT_EQ(list(), "");
  EXPECT_FALSE(box.exists("upl/00000upl"));
}

TEST_F(ReaderSessionTest, TheUploadWindowViewsDeletesAndCompacts) {
  box.write("usr/abcd1234.kob", entry("response", "sig.test", "1", 0) + entry("postmail", "xyz00001", "Hi", 1));
  box.write("upl/00000upl", "first\r\n");
  box.write("upl/00001upl", "second\r\n");
  // @ opens the window on the last entry: Enter views it (q leaves the view), D deletes
  // its file (y), Z compacts, q leaves; Q leaves the board, 4 the reader.
  KobsRunResult run = read("\r@\rqDyZqQ\x04");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("Send to xyz00001 (postmail)\nTitle:Hi\nsecond"), std::string::npos) << run.output;
  // The compacted list, shown again: only the entry whose file is left.
  EXPECT_NE(run.output.find("UPLOAD>> Z\n\n[ UPLOAD LIST ] abcd1234 (Taro)\n       No FileName Kind\n"
                            "---->   1 00000upl response   sig.test\n\n"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(box.exists("upl/00001upl"));
  EXPECT_EQ(list(), entry("response", "sig.test", "1", 0));
}

TEST_F(ReaderSessionTest, CommandsLeaveTheirMessages) {
  // Each script opens board 1 at basenote 1 (by xyz00001) and ends with Q and key 4.
  struct Case {
    const char* keys;
    std::string shown;  // a text the session printed
  } cases[] = {
      {"b12/3\r", "[ #12 not found ]"},
      {"b5/1\r", "Set it to 4."},
      {"b99/3\r", "[ #99 not found ]"},
      {"7\r", "[ res.7 not found ]"},
      {"=", "[ already at BaseNote ]"},
      {"*", "[ RESPONSE:   2 of   2 ]"},
      {"**", "[ already at last ]"},
      {"\x08", "[ first message ]"},
      {"J", " Note 3 Test board (sig.test)"},
      {"nC", "[ reset sequencer ]"},
      {"D", "[ can't delete basenote ]"},
      {"p", "[ get profile ]"},
      {"[zzz\r", "[ can't find ]"},
      {"x\r", "Where to buy memory?\n\n\x8f\x80\x94\xf5"},
      {"!echo shell-ran\r\r", "shell-ran\n"},
      {"!\r", "NOTES>> !\n\nCommand:\n\n Note 1"},
      {".jj\r", "RESP_INDEX>> ^M\n\n Note 1 Test board (sig.test)\n[ RESPONSE:   2 of   2 ]"},
      {".jl", "RESP_INDEX>> l\n\n Note 1 Test board (sig.test)\n[ RESPONSE:   1 of   2 ]"},
      {".jq", "RESP_INDEX>> q\n\n Note 1 Test board (sig.test)\n[ BASENOTE with   2Res ]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    KobsRunResult run = read(std::string("\r") + k.keys + "Q\x04");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find(k.shown), std::string::npos) << run.output;
  }
}

TEST_F(ReaderSessionTest, DeletingNeedsThePermissionMark) {
  box.write("usr/userfile.kob", userFileLine("abcd1234", 'x', "Taro", "usr\\abcd1234"));
  KobsRunResult run = read("\rnDZQ\x04");
  EXPECT_NE(run.output.find("[ you can't delete ]"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[ you can't zap ]"), std::string::npos) << run.output;
}

TEST_F(ReaderSessionTest, DeletingAResponseAndZappingABasenote) {
  std::string notes = box.read("log/sigtstn.kob");
  // n to 1/1, D, y: the response goes; J to basenote 3... Z, y: basenote 3 goes.
  KobsRunResult run = read("\rnDyJZyQ\x04");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  std::string left = box.read("log/sigtstn.kob");
  const size_t record = 82;
  ASSERT_EQ(left.size(), notes.size() - 2 * record);
  // The records of 1/1 (the second) and of basenote 3 (the fourth) are gone, the rest kept.
  EXPECT_EQ(left, notes.substr(0, record) + notes.substr(2 * record, record) + notes.substr(4 * record));
  EXPECT_EQ(box.read("log/sigtsti.kob").find("000003"), std::string::npos);
}

TEST_F(ReaderSessionTest, AFailedDeletionSaysSoAfterTheBoardIsShownAgain) {
  // The work file's name is taken by a directory: the deletion cannot start.
  box.dir().makeDir("log/sigtstn.tmp");
  std::string notes = box.read("log/sigtstn.kob");
  KobsRunResult run = read("\rnDyQ\x04");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("[ can't delete ]"), std::string::npos) << run.output;
  EXPECT_EQ(box.read("log/sigtstn.kob"), notes);
}

TEST_F(ReaderSessionTest, AProfileKeptInThePrfDirectoryIsShown) {
  box.write("prf/xyz00001", "Jiro's own profile\r\n");
  KobsRunResult run = read("\rpqPQ\x04");
  EXPECT_NE(run.output.find("Jiro's own profile"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("PROFILE>> "), std::string::npos) << run.output;
  // P asks the macro for a fresh one all the same.
  EXPECT_EQ(list(), entry("profile", "xyz00001 (Jiro)", "", 0));
  EXPECT_EQ(box.read("upl/00000upl"), "xyz00001 (Jiro)\r\n");
}

TEST_F(ReaderSessionTest, TheBoardListAndTheNoteIndexOfferTheUploadList) {
  box.write("usr/abcd1234.kob", entry("response", "sig.test", "1", 0));
  // @ in the board list, q back; Enter, i, @ in the note index, q back; Enter on row 5.
  KobsRunResult run = read("@q\ri@q5\r\rQ\x04");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("BOARD>> @\n\n[ UPLOAD LIST ] abcd1234 (Taro)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("INDEX>> @\n\n[ UPLOAD LIST ] abcd1234 (Taro)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Tabs in MIFES"), std::string::npos) << run.output;
}

TEST_F(ReaderSessionTest, ReadMarksThatCannotBeOpenedAreReportedAndReadingGoesOn) {
  box.dir().makeDir("usr/abcd1234.seq");
  KobsRunResult run = read("\rnq\x04");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("Can't open 'usr\\abcd1234.seq' file."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Akihabara."), std::string::npos) << run.output;

  // With no board to show, the report is printed after "No piled up notes." all the same.
  box.write("log/notefile.kob", "");
  KobsRunResult empty = read("");
  EXPECT_EQ(empty.exitStatus, 1);
  EXPECT_NE(empty.output.find("Can't open 'usr\\abcd1234.seq' file."), std::string::npos) << empty.output;
}

TEST_F(ReaderSessionTest, EndOfInputAnywhereEndsTheReaderWithoutHanging) {
  for (const char* keys : {"", "\r", "\rs", "\rb", "\rm", "\rmxyz", "\r[", "\r@", "\ri"}) {
    SCOPED_TRACE(keys);
    KobsRunResult run = read(keys);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(list(), "");
  }
}

}  // namespace
}  // namespace kobs::testing
