// Whole runs of the maintenance modes on small stores: `kobs r` and `kobs d` (what a
// rebuild keeps and drops, the date check, mailbox boards, boards left alone) and `kobs u`
// (the selective-read list in the macro directory).
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/board_fixture.h"
#include "support/kobs_run.h"
#include "support/program_texts_expected.h"

namespace kobs {
namespace {

using testing::Article;
using testing::Board;
using testing::expectedClosing;
using testing::expectedUsage;
using testing::fullProgressBar;
using testing::indexLine;
using testing::KobsRunResult;
using testing::KobsSandbox;
using testing::rebuilt;

// Builds small note stores on disk, runs the kobs binary on them and compares its output, exit
// status and files with what is expected. A test fills Board objects from the five articles below,
// writeStore puts their catalogue records and files into the sandbox, and expectBoard compares the
// files afterwards with a board, often one that rebuilt() made from the articles that should
// survive. A run changes the store in place, so a store must be written before the run and again
// before another run that needs the same start.
const Article kBase1{1, 0, "92/11/01", "abc00001", "basenote one\r\n"};
const Article kResp1{1, 1, "92/11/20", "abc00002", "an old response\r\n"};
const Article kResp2{1, 2, "92/12/06", "abc00003", "a response on the day\r\n"};
const Article kBase2{2, 0, "92/12/10", "abc00002", "basenote two\r\n"};
const Article kResp3{2, 1, "92/12/11", "abc00001", "a new response\r\n"};

class MaintenanceE2E : public ::testing::Test {
 protected:
  // Replaces the three files of each board and the whole catalogue, so a board left out of the
  // vector is no longer catalogued even if its files remain. The catalogue keeps the vector's
  // order.
  void writeStore(const std::vector<Board>& boards) {
    std::string catalog;
    for (const Board& b : boards) {
      catalog += b.catalog();
      box_.write("log/" + b.file + "i.kob", b.index);
      box_.write("log/" + b.file + "n.kob", b.notes);
      box_.write("log/" + b.file + "r.kob", b.text);
    }
    box_.write("log/notefile.kob", catalog);
  }
  void expectBoard(const Board& b) {
    EXPECT_EQ(box_.read("log/" + b.file + "i.kob"), b.index) << b.name;
    EXPECT_EQ(box_.read("log/" + b.file + "n.kob"), b.notes) << b.name;
    EXPECT_EQ(box_.read("log/" + b.file + "r.kob"), b.text) << b.name;
    // The work files must be gone as well, whether the run rebuilt the board or refused to touch
    // it.
    for (const char* work : {"i.tmp", "n.tmp", "r.tmp"}) {
      EXPECT_FALSE(box_.exists("log/" + b.file + work)) << b.name << " " << work;
    }
  }

  KobsSandbox box_;
};

// The board gets text that no record points to and a second copy of a response. A correct rebuild
// equals a board made from the four articles alone, text offsets included.
TEST_F(MaintenanceE2E, RebuildKeepsEveryArticleAndDropsDuplicatesAndUnreferencedText) {
  Board b("pc.general", "001pcge");
  b.add(kBase1).garbage("replaced text\r\n").add(kResp1).again(kResp1).add(kBase2).add(kResp3);
  // Without a date, d must behave exactly as r, heading included. The store is written anew for
  // each pass, because the first run has already removed what the second has to find.
  for (const auto& args : {std::vector<std::string>{"r"}, {"d"}}) {
    writeStore({b});
    KobsRunResult r = box_.run(args);
    EXPECT_EQ(r.output, "<<< REBUILD >>>\n\npc.general :\n" + fullProgressBar() + expectedClosing()) << args[0];
    EXPECT_EQ(r.exitStatus, 0);
    expectBoard(rebuilt(b, {kBase1, kResp1, kBase2, kResp3}));
  }
}

// With the limit 92/12/06, the response of 92/11/20 goes while the one of 92/12/06 stays. The
// basenote of 92/11/01 is older than both and stays too, since only responses are removed by date.
TEST_F(MaintenanceE2E, DateRemovesOlderResponsesAndKeepsEveryBasenoteWithItsText) {
  Board b("pc.general", "001pcge");
  b.add(kBase1).add(kResp1).add(kResp2).add(kBase2).add(kResp3);
  writeStore({b});

  KobsRunResult r = box_.run({"d", "92/12/06"});

  EXPECT_EQ(r.output, "<<< DELETE before 92/12/06 >>>\n\npc.general :\n" + fullProgressBar() + expectedClosing());
  EXPECT_EQ(r.exitStatus, 0);
  // The old basenote stays with its text; a response of the day itself is not older.
  expectBoard(rebuilt(b, {kBase1, kResp2, kBase2, kResp3}));
}

TEST_F(MaintenanceE2E, MalformedDateGivesTheMessageAndTheUsageWithStatus1) {
  Board b("pc.general", "001pcge");
  // The unreferenced text makes a wrongly started rebuild visible: it would drop these two bytes,
  // and expectBoard(b) would fail. So one store can serve all the dates.
  b.add(kBase1).garbage("xx").add(kResp1);
  writeStore({b});
  // A month outside 01-12 or a day outside 01-31 is no date either: 95/13/45 would delete
  // every response.
  for (const char* date : {"92/1/06", "921206", "92-12-06", "92/12/066", "95/13/45", "95/00/10", "95/12/32"}) {
    KobsRunResult r = box_.run({"d", date});
    EXPECT_EQ(r.output, "Illegal date format. (ex. \"92/12/06\")\n" + expectedUsage() + expectedClosing()) << date;
    EXPECT_EQ(r.exitStatus, 1) << date;
    expectBoard(b);
  }
}

TEST_F(MaintenanceE2E, MailboxBoardUsesTheWideFields) {
  Board box("mailbox.abc00001", "mabc001");
  // Two senders whose addresses agree in their first 8 characters.
  Article first{3, 0, "93/01/02", "someone@example.com", "first mail\r\n"};
  // Both addresses begin with "someone@", so a comparison of eight characters would take the two
  // senders for one.
  Article second{4, 0, "93/01/02", "someone@example.org", "second mail\r\n"};
  Article reply{4, 1, "93/01/03", "someone@example.org", "a reply\r\n"};
  box.add(first).add(second).add(reply).again(reply);
  // Basenote 3's first index line names the other sender: only the full address tells.
  box.index = indexLine(true, 3, first.date, second.author, 0, "wrong") + indexLine(true, 3, first.date, first.author) +
              indexLine(true, 4, second.date, second.author);
  writeStore({box});

  KobsRunResult r = box_.run({"r"});

  EXPECT_EQ(r.output, "<<< REBUILD >>>\n\nmailbox.abc00001 :\n" + fullProgressBar() + expectedClosing());
  Board expected = rebuilt(box, {first, second, reply});
  // Four note records go in and three come out, as the repeated reply is dropped; of three index
  // lines, the one with the wrong sender goes. Mailbox records are 114 and 139 bytes long, against
  // 82 and 107 on an ordinary board.
  ASSERT_EQ(expected.notes.size(), 3u * 114);
  ASSERT_EQ(expected.index.size(), 2u * 139);
  expectBoard(expected);
}

TEST_F(MaintenanceE2E, BoardWithMissingIndexFileIsSkippedUnchanged) {
  Board broken("pc.broken", "001pcbr");
  broken.add(kBase1).garbage("old").add(kResp1);
  Board fine("pc.fine", "002pcfi");
  fine.add(kBase2).garbage("old").add(kResp3);
  writeStore({broken, fine});
  // Only the index file goes; the catalogue still names the board. Its unreferenced text must
  // survive, which shows that the notes and text were not rebuilt, and the board behind it must
  // still be processed.
  std::remove(box_.file("log/001pcbri.kob").c_str());

  KobsRunResult r = box_.run({"r"});

  EXPECT_EQ(r.output, "<<< REBUILD >>>\n\npc.fine :\n" + fullProgressBar() + expectedClosing());
  EXPECT_FALSE(box_.exists("log/001pcbri.kob"));
  EXPECT_EQ(box_.read("log/001pcbrn.kob"), broken.notes);
  EXPECT_EQ(box_.read("log/001pcbrr.kob"), broken.text);
  EXPECT_FALSE(box_.exists("log/001pcbri.tmp"));
  expectBoard(rebuilt(fine, {kBase2, kResp3}));
}

TEST_F(MaintenanceE2E, SelectiveReadListLeavesOutWhatEveryUserDropped) {
  Board general("pc.general", "001pcge");
  general.add(kBase1).add(kBase2);
  Board other("pc.other", "002pcot");
  writeStore({general, other});
  // User-file records: id (8), mark, handle (18), blank, stored password (18), blank, stem (33).
  char users[200];
  // Each record takes 82 bytes with its line end, so two of them and the closing zero fit into the
  // 200 bytes.
  std::snprintf(users, sizeof users, "%-8s%c%-18s %-18s %-33s\r\n%-8s%c%-18s %-18s %-33s\r\n", "abc00001", ' ',
                "one", "", "usr\\abc00001", "abc00002", ' ', "two", "", "usr\\abc00002");
  box_.write("usr/userfile.kob", users);
  // Read marks: board (36), blank, basenote (6), blank, read-up-to (6). Both dropped 2; only
  // the first dropped 7.
  char marks[200];
  std::snprintf(marks, sizeof marks, "%-36s %06d %06d\r\n%-36s %06d %06d\r\n", "pc.general", 2, 10000,
                "pc.general", 7, 10000);
  box_.write("usr/abc00001.seq", marks);
  // The second user has read basenote 7 only up to response 3, so 7 is not dropped by everyone and
  // must stay in the list.
  std::snprintf(marks, sizeof marks, "%-36s %06d %06d\r\n%-36s %06d %06d\r\n", "pc.general", 2, 10000,
                "pc.general", 7, 3);
  box_.write("usr/abc00002.seq", marks);

  KobsRunResult r = box_.run({"u"});

  EXPECT_EQ(r.output, expectedClosing());
  EXPECT_EQ(r.exitStatus, 0);
  // Basenote 2 splits the range into 1 to 1 and 3 to 999. Basenote 7 leaves no gap, and a board
  // without any marks gets the full range from 1 to 999.
  EXPECT_EQ(box_.read("mcr/selread.lst"),
            "pc.general\r\n-s 1 -e 1\r\n-s 3 -e 999\r\n\r\npc.other\r\n-s 1 -e 999\r\n\r\n");
}

}  // namespace
}  // namespace kobs
