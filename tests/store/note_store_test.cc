// The notes store: catalogue, board selection, record files, searches, the sort at close,
// unsorted boards found at open, interruption and the one-kobs lock.
#include "store/note_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/signals.h"
#include "support/fake_terminal.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"
#include "store/note_store_fixture.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::FaultEnv;
using testing::TempDir;

// A catalogue record takes 35+1+35+1+7+1+2 = 82 bytes. Writing at the position equal to the count
// appends, which is how the new catalogue grows from 0 to 1.
TEST_F(NoteStoreTest, NewCatalogueGrowsByWholeRecords) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  EXPECT_EQ(store->catalogCount(), 0);
  EXPECT_TRUE(dir_.exists("notefile.kob"));
  store->currentCatalog = CatalogRecord{"001pcla", "pc.lang", "title", ' '};
  ASSERT_EQ(store->writeCatalogRecord(0), 1);
  EXPECT_EQ(store->catalogCount(), 1);
  store.reset();
  EXPECT_EQ(file("notefile.kob"), pad("pc.lang", 35) + " " + pad("title", 35) + " " + "001pcla" + " \r\n");
}

TEST_F(NoteStoreTest, PartialTrailingRecordIsIgnoredAndOverwritten) {
  std::string two = pad("a", 35) + " " + pad("t", 35) + " " + pad("001a", 7) + " \r\n" + pad("b", 35) + " " +
                    pad("t", 35) + " " + pad("002b", 7) + " \r\n";
  // The 200 bytes are two records of 82 and 36 left over, so the count is 2 and record 2 cannot be
  // read. Writing record 2 starts at 164, not at the end of the file, and covers the remainder:
  // 164+82 = 246.
  dir_.write("notefile.kob", two + std::string(36, 'z'));  // 200 bytes
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  EXPECT_EQ(store->catalogCount(), 2);
  ASSERT_EQ(store->readCatalogRecord(1), 1);
  EXPECT_EQ(store->currentCatalog, (CatalogRecord{"002b", "b", "t", ' '}));
  EXPECT_EQ(store->readCatalogRecord(2), 0);
  store->currentCatalog = CatalogRecord{"003c", "c", "t", '*'};
  ASSERT_EQ(store->writeCatalogRecord(2), 1);
  store.reset();
  std::string after = file("notefile.kob");
  ASSERT_EQ(after.size(), 246u);
  EXPECT_EQ(after.substr(164), pad("c", 35) + " " + pad("t", 35) + " " + pad("003c", 7) + "*\r\n");
}

TEST_F(NoteStoreTest, UnopenableCatalogueIsReportedAndEverythingElseDoesNothing) {
  FaultEnv env;
  env.failOpen("notefile.kob");
  auto store = makeStore(env);
  EXPECT_EQ(store->openCatalog(), CatalogOpen::kFailed);
  EXPECT_EQ(console_.output(), "Can't open '" + dir_.prefix() + "notefile.kob' file.\n");
  EXPECT_EQ(store->readCatalogRecord(0), 0);
  EXPECT_EQ(store->writeCatalogRecord(0), 0);
  EXPECT_EQ(store->catalogCount(), 0);
}

TEST_F(NoteStoreTest, NewBoardIsCataloguedAndItsFilesCreatedEmpty) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  // selectBoard takes its request from pendingCatalog. Nothing in the catalogue matches, so the
  // request itself becomes record 0, and its file name with i, n or r behind it names the three
  // files.
  pend(*store, "pc.lang", "\x83\x76\x83\x8D", "012pcla");
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->boardFilesOpen(), 1);
  EXPECT_EQ(store->catalogCount(), 1);
  EXPECT_EQ(store->unreadState(0), kUnreadUnknown);
  for (const char* name : {"012pclai.kob", "012pclan.kob", "012pclar.kob"}) {
    EXPECT_TRUE(dir_.exists(name)) << name;
    EXPECT_EQ(file(name), "") << name;
  }
  EXPECT_EQ(store->indexRecordCount(), 0);
  EXPECT_EQ(store->indexSortedCount(), 0);
  EXPECT_EQ(store->noteRecordCount(), 0);
  EXPECT_EQ(store->noteSortedCount(), 0);
  EXPECT_EQ(store->indexRecordLength(), 107u);
  EXPECT_EQ(store->noteRecordLength(), 82u);
}

// A name found without files is made afresh only by the opening that follows the look: files
// that turn up under it later (in another case of the name too) are opened, never emptied.
TEST_F(NoteStoreTest, BoardFilesFoundMissingAreMadeAfreshOnlyByTheNextOpening) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  EXPECT_FALSE(store->boardFilesExist("001pcla"));
  pend(*store, "pc.lang", "t", "001pcla");
  ASSERT_EQ(store->selectBoard(), 1);
  addBasenote(*store, 1);
  EXPECT_TRUE(store->boardFilesExist("001pcla"));

  // The look finds 002pcmi missing, but the next board opened is 003pcot. That opening ends what
  // the look found, so the files written below must be opened with their contents.
  EXPECT_FALSE(store->boardFilesExist("002pcmi"));
  pend(*store, "pc.misc", "t", "003pcot");
  ASSERT_EQ(store->selectBoard(), 1);
  // Made while the store holds its lock, so through the Env: nothing else changes the
  // store's directory then (see Env::lockFile).
  ASSERT_TRUE(writeWholeFile(Env::host(), dir_.prefix() + "002PCMII.KOB", ""));
  ASSERT_TRUE(writeWholeFile(Env::host(), dir_.prefix() + "002PCMIN.KOB", ""));
  ASSERT_TRUE(writeWholeFile(Env::host(), dir_.prefix() + "002PCMIR.KOB", "kept text"));
  pend(*store, "pc.misc2", "t", "002pcmi");
  ASSERT_EQ(store->selectBoard(), 1);
  // 9 is the length of the kept text; files made afresh would give 0.
  EXPECT_EQ(store->textEnd(), 9);
  store.reset();
  EXPECT_EQ(file("002PCMIR.KOB"), "kept text");
  EXPECT_FALSE(dir_.exists("002pcmir.kob"));
  EXPECT_EQ(file("001pclar.kob"), "text\r\n");
}

// Files found missing may be put in place by the recovery of a replacement cut short, which
// runs as the board opens: the files it puts there are opened, not made afresh.
TEST_F(NoteStoreTest, BoardFilesFoundMissingButRecoveredAtOpeningAreKept) {
  dir_.write("002pcmii.tmp", "");
  dir_.write("002pcmin.tmp", "");
  dir_.write("002pcmir.tmp", "recovered");
  dir_.write("002pcmic.tmp", "");  // the replacement's mark, complete
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  // Temporary files do not count as the board's files, so the look answers false although the
  // opening can put all three in place.
  EXPECT_FALSE(store->boardFilesExist("002pcmi"));
  pend(*store, "pc.misc", "t", "002pcmi");
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->textEnd(), 9);
  store.reset();
  EXPECT_EQ(file("002pcmir.kob"), "recovered");
  EXPECT_FALSE(dir_.exists("002pcmic.tmp"));
}

TEST_F(NoteStoreTest, CataloguedBoardKeepsItsFileNameAndTakesOnlyANewKind) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "ann.board", "News", "001anbo");
  ASSERT_EQ(store->selectBoard(), 1);
  // Another board has to come in between, because the board opened last is answered at once
  // without being opened again.
  pend(*store, "other", "Other", "002ot");
  ASSERT_EQ(store->selectBoard(), 1);
  std::string before = file("notefile.kob");

  pend(*store, "ann.board", "News", "009zzzz", '*');
  ASSERT_EQ(store->selectBoard(), 1);
  // Name and title match record 0, so its file name wins over the proposed 009zzzz and is put into
  // pendingCatalog, where the caller finds the name really used.
  EXPECT_EQ(store->pendingCatalog.fileName, "001anbo");
  EXPECT_EQ(store->openBoardName, "001anbo");
  EXPECT_EQ(store->catalogCount(), 2);
  std::string after = file("notefile.kob");
  ASSERT_EQ(after.size(), before.size());
  std::string expected = before;
  // Byte 79 is the kind in record 0, with 35+1+35+1+7 bytes before it. It must be the one byte of
  // the file that changes.
  expected[79] = '*';
  EXPECT_EQ(after, expected);
  EXPECT_FALSE(dir_.exists("009zzzzi.kob"));
}

TEST_F(NoteStoreTest, SameNameWithAnotherTitleIsAnotherBoard) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "pc.lang", "One", "001pcla");
  ASSERT_EQ(store->selectBoard(), 1);
  // Boards are told apart by name and title together; a match by name alone would open 001pcla
  // here and mix the articles of two boards.
  pend(*store, "pc.lang", "Two", "002pcla");
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->catalogCount(), 2);
  EXPECT_EQ(store->openBoardName, "002pcla");
}

TEST_F(NoteStoreTest, ControlBytesInNamesAreStoredAsUnderscoresAndMatchAgain) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "pc\tlang", "ti\x01tle", "001pcla");
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(file("notefile.kob").substr(0, 7), "pc_lang");
  pend(*store, "other", "o", "002ot");
  ASSERT_EQ(store->selectBoard(), 1);
  // The request still has the raw control bytes while the catalogue has '_' in their place.
  // Compared as they are, the two would not match and this selection would add a third record; the
  // count of 2 shows the match.
  pend(*store, "pc\tlang", "ti\x01tle", "003pcla");
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->catalogCount(), 2);
  EXPECT_EQ(store->openBoardName, "001pcla");
}

// The selection keeps the catalogue's records in memory: a record written over (a board
// renamed, a new kind) is what the next selection sees, under its new name and not its old.
TEST_F(NoteStoreTest, ARecordWrittenOverIsWhatTheNextSelectionFinds) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "pc.lang", "One", "001pcla");
  ASSERT_EQ(store->selectBoard(), 1);
  pend(*store, "other", "Other", "002ot");
  ASSERT_EQ(store->selectBoard(), 1);
  // Reading brings record 0 into currentCatalog and writing puts currentCatalog back, so title,
  // file name and kind stay while the board name changes.
  ASSERT_EQ(store->readCatalogRecord(0), 1);
  store->currentCatalog.boardName = "pc.renamed";
  ASSERT_EQ(store->writeCatalogRecord(0), 1);

  pend(*store, "pc.renamed", "One", "009zz");
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->openBoardName, "001pcla");
  EXPECT_TRUE(store->catalogued("pc.renamed", "One"));
  EXPECT_FALSE(store->catalogued("pc.lang", "One"));
  // The old name no longer leads to record 0, so this is a new board and takes its proposed file
  // name, whereas 009zz above was passed over for the catalogued one.
  pend(*store, "pc.lang", "One", "003pcla");
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->openBoardName, "003pcla");
  EXPECT_EQ(file("notefile.kob"), "pc.renamed                          One                                 001pcla \r\n"
                                  "other                               Other                               002ot   \r\n"
                                  "pc.lang                             One                                 003pcla \r\n");
}

TEST_F(NoteStoreTest, MailboxBoardHasWideRecords) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "mailbox.pcs01234", "", "pcs0123", '*');
  ASSERT_EQ(store->selectBoard(), 1);
  // Wide records have an author column of 40 in place of 8, which adds 32 to both lengths: 107
  // becomes 139 and 82 becomes 114. An ordinary record has no room for the 28 characters below.
  EXPECT_EQ(store->indexRecordLength(), 139u);
  EXPECT_EQ(store->noteRecordLength(), 114u);
  store->currentIndex = IndexRecord{1, "95/03/07", "someone@example.domain.ac.jp", 0, "subject", ' '};
  ASSERT_EQ(store->writeIndexRecord(0), 1);
  ASSERT_EQ(store->readIndexRecord(0), 1);
  EXPECT_EQ(store->currentIndex.author, "someone@example.domain.ac.jp");
  store.reset();
  EXPECT_EQ(file("pcs0123i.kob").size(), 139u);
}

TEST_F(NoteStoreTest, WriterRefusesNumbersThatDoNotFitAndLeavesTheFileAlone) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  addBasenote(*store, 5);
  // addBasenote leaves currentIndex and currentNote filled with values that fit, so one changed
  // field is the cause of each refusal. The number 1000000 needs seven digits where six fit, the
  // offset below thirteen where twelve fit.
  store->currentIndex.number = 1000000;
  EXPECT_EQ(store->writeIndexRecord(1), 0);
  EXPECT_EQ(store->indexRecordCount(), 1);
  store->currentNote.basenote = 5;
  store->currentNote.offset = 1000000000000LL;
  EXPECT_EQ(store->writeNoteRecord(1), 0);
  EXPECT_EQ(store->noteRecordCount(), 1);
  EXPECT_EQ(store->writeIndexRecord(5), 0);  // beyond the end
  store.reset();
  EXPECT_EQ(file("001bi.kob").size(), 107u);
  EXPECT_EQ(file("001bn.kob").size(), 82u);
}

TEST_F(NoteStoreTest, ClosingWithSortOnPutsAppendedRecordsInOrder) {
  auto store = makeStore();
  store->setSortOnClose(true);
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  for (int n : {1, 3, 7}) addBasenote(*store, n);
  ASSERT_EQ(store->closeBoard(), 1);
  // Without this, selecting the same board again would answer at once and leave its files closed,
  // and the sorted count below would not be taken anew.
  store->forgetOpenBoard();
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->indexSortedCount(), 3);
  // Behind the sorted 1, 3, 7 the index file now gets 5, 2, 9. The sorted count stays at 3, which
  // is where the tail begins that the close has to bring in.
  for (int n : {5, 2, 9}) addBasenote(*store, n);
  addNote(*store, 3, 2);
  addNote(*store, 3, 1);
  EXPECT_EQ(store->indexSortedCount(), 3);
  EXPECT_EQ(store->indexRecordCount(), 6);
  ASSERT_EQ(store->closeBoard(), 1);
  EXPECT_EQ(leadingNumbers(file("001bi.kob"), 107), (std::vector<int>{1, 2, 3, 5, 7, 9}));
  std::string notes = file("001bn.kob");
  std::vector<std::string> keys;
  // The first 13 bytes are basenote, blank and response. Response 2 of basenote 3 was added before
  // response 1, so the check covers the order of both numbers.
  for (size_t i = 0; i < notes.size(); i += 82) keys.push_back(notes.substr(i, 13));
  EXPECT_EQ(keys, (std::vector<std::string>{"000001 000000", "000002 000000", "000003 000000", "000003 000001",
                                            "000003 000002", "000005 000000", "000007 000000", "000009 000000"}));
  EXPECT_FALSE(dir_.exists("001bu.tmp"));
  EXPECT_FALSE(dir_.exists("kobstmps.tmp"));
}

// The unsorted mark costs a file made and removed per board; records that keep the files in
// order (new basenotes appended, a record rewritten with its own key) need none, since a
// crash leaves them in order. The first record out of order makes it.
TEST_F(NoteStoreTest, OnlyARecordOutOfOrderMakesTheUnsortedMark) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  addBasenote(*store, 1);
  addBasenote(*store, 2);
  addNote(*store, 2, 1);
  // Reading first keeps the record's own number in currentIndex, so the response count changes and
  // the order of the file does not.
  ASSERT_EQ(store->readIndexRecord(0), 1);
  store->currentIndex.responseCount = 5;
  ASSERT_EQ(store->writeIndexRecord(0), 1);
  EXPECT_FALSE(dir_.exists("001bu.tmp"));
  addNote(*store, 1, 1);  // behind (2, 1)
  EXPECT_TRUE(dir_.exists("001bu.tmp"));
  store->closeBoard();
  // Without the sort at close, the mark stays for the next open.
  EXPECT_TRUE(dir_.exists("001bu.tmp"));
}

TEST_F(NoteStoreTest, ClosingWithSortOffKeepsAppendOrderUntilTheBoardIsOpenedAgain) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  for (int n : {9, 2, 5}) addBasenote(*store, n);
  ASSERT_EQ(store->closeBoard(), 1);
  EXPECT_EQ(leadingNumbers(file("001bi.kob"), 107), (std::vector<int>{9, 2, 5}));
  EXPECT_TRUE(dir_.exists("001bu.tmp"));

  // Opened again, the board is found out of order and sorted before anyone searches it.
  store->forgetOpenBoard();
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->indexSortedCount(), 3);
  for (int n : {2, 5, 9}) {
    // Both searches see only the sorted part, so finding all three numbers shows that the index
    // file and the note file were each sorted at the open.
    EXPECT_EQ(store->findBasenote(n), 1) << n;
    EXPECT_EQ(store->findArticle(n, 0), 1) << n;
  }
  EXPECT_FALSE(dir_.exists("001bu.tmp"));
  EXPECT_EQ(leadingNumbers(file("001bi.kob"), 107), (std::vector<int>{2, 5, 9}));
}

TEST_F(NoteStoreTest, BoardOpenedLastAnswersAtOnceWithoutClosingOrSorting) {
  auto store = makeStore();
  store->setSortOnClose(true);
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  for (int n : {9, 2}) addBasenote(*store, n);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  // Two records are there but none counts as sorted, which shows that the files stayed open as
  // they were: a close would have sorted them and a new opening would count 2.
  EXPECT_EQ(store->indexSortedCount(), 0);  // not reopened
  EXPECT_EQ(store->indexRecordCount(), 2);

  // Even after a close the same board is not opened again...
  ASSERT_EQ(store->closeBoard(), 1);
  ASSERT_EQ(store->selectBoard(), 1);
  // A result of 1 therefore does not mean that the files are open. After closeBoard, a caller that
  // wants the same board again has to call forgetOpenBoard or select another board first.
  EXPECT_EQ(store->boardFilesOpen(), 0);
  // ...until another board came in between.
  pend(*store, "c", "t", "002c");
  ASSERT_EQ(store->selectBoard(), 1);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  EXPECT_EQ(store->boardFilesOpen(), 1);
  EXPECT_EQ(store->indexSortedCount(), 2);
}

TEST_F(NoteStoreTest, TextReadsBackExactlyFromItsOffsetAndSize) {
  dir_.write("001br.kob", "old\x1a");  // an MS-DOS end-of-file mark is stepped onto
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  // The text ends before the mark, at 3, and the first append writes over it. The three texts are
  // 7, 15 and 11 bytes long, so they start at 3, 10 and 25.
  EXPECT_EQ(store->textEnd(), 3);
  addBasenote(*store, 1, "first\r\n");
  addNote(*store, 1, 1, "replaced text\r\n");
  // Two note records now have the key 1/1. They are read by position, so record 2 gives the later
  // text, and the earlier one stays in the file.
  addNote(*store, 1, 1, "\x82\xA0 second\r\n");
  ASSERT_EQ(store->readNoteRecord(0), 1);
  std::string text;
  ASSERT_TRUE(store->readText(store->currentNote.offset, store->currentNote.size, &text));
  EXPECT_EQ(text, "first\r\n");
  ASSERT_EQ(store->readNoteRecord(2), 1);
  ASSERT_TRUE(store->readText(store->currentNote.offset, store->currentNote.size, &text));
  EXPECT_EQ(text, "\x82\xA0 second\r\n");
  store.reset();
  EXPECT_EQ(file("001br.kob"), "oldfirst\r\nreplaced text\r\n\x82\xA0 second\r\n");
}

class NoteStoreSearchTest : public NoteStoreTest {
 protected:
  // Positions in the note file are 0 for 5/1, 1 for 10/0, 2 for 20/0, 3 to 5 for its responses, 6
  // for 30/0 and 7 for 40/1. The board is closed, forgotten and opened again so that these eight
  // count as sorted; 50 comes later and stays in the tail.
  void SetUp() override {
    store_ = makeStore();
    store_->setSortOnClose(true);
    ASSERT_EQ(store_->openCatalog(), CatalogOpen::kOpened);
    pend(*store_, "b", "t", "001b");
    ASSERT_EQ(store_->selectBoard(), 1);
    // Note file: 5/1, 10/0, 20/0, 20/1-3, 30/0, 40/1 (responses 5/1 and 40/1 without their
    // basenote); index file: 10, 20, 30.
    addNote(*store_, 5, 1);
    addBasenote(*store_, 10);
    addBasenote(*store_, 20);
    for (int r = 1; r <= 3; ++r) addNote(*store_, 20, r);
    addBasenote(*store_, 30);
    addNote(*store_, 40, 1);
    store_->closeBoard();
    store_->forgetOpenBoard();
    ASSERT_EQ(store_->selectBoard(), 1);
    // Appended behind the sorted part: searches do not see it.
    addBasenote(*store_, 50);
  }
  std::unique_ptr<NoteStore> store_;
};

TEST_F(NoteStoreSearchTest, FindBasenoteOverTheSortedPart) {
  NoteStore& s = *store_;
  ASSERT_EQ(s.findBasenote(20), 1);
  EXPECT_EQ(s.indexCursor, 1);
  EXPECT_EQ(s.currentIndex.number, 20);
  // The numbers lie before the first, between two, past the last and in the unsorted tail. A
  // failed search puts the cursor back to 2 and reads that record again, which replaces the -7
  // with 30.
  for (int missing : {5, 15, 35, 50}) {
    s.indexCursor = 2;
    s.currentIndex.number = -7;
    EXPECT_EQ(s.findBasenote(missing), 0) << missing;
    EXPECT_EQ(s.indexCursor, 2);
    EXPECT_EQ(s.currentIndex.number, 30);  // reread at the cursor
  }
}

TEST_F(NoteStoreSearchTest, FindArticleSetsBothCursors) {
  NoteStore& s = *store_;
  // noteCursor is the article's position and basenoteCursor that of the nearest record with
  // response 0 at or before it: 20/3 lies at 5 and its basenote at 2. For 40/1 that record is 30/0
  // at 6, so a caller cannot take the two cursors to agree in their basenote number.
  struct Case {
    int basenote, response, noteCursor, basenoteCursor;
  } cases[] = {
      {20, 2, 4, 2}, {20, 3, 5, 2}, {30, 0, 6, 6}, {10, 0, 1, 1},
      {40, 1, 7, 6},  // the nearest basenote record before it stands in for the missing one
  };
  for (const Case& c : cases) {
    ASSERT_EQ(s.findArticle(c.basenote, c.response), 1) << c.basenote << "/" << c.response;
    EXPECT_EQ(s.noteCursor, c.noteCursor) << c.basenote << "/" << c.response;
    EXPECT_EQ(s.basenoteCursor, c.basenoteCursor) << c.basenote << "/" << c.response;
    EXPECT_EQ(s.currentNote.basenote, c.basenote);
    EXPECT_EQ(s.currentNote.response, c.response);
  }
}

TEST_F(NoteStoreSearchTest, FindArticleFailsAndRestoresCursors) {
  NoteStore& s = *store_;
  // 20/4 is past the last response, 25/0 lies between basenotes and 50/0 is in the tail. 5/1 does
  // exist, at position 0, yet the search fails as a whole. Each failure restores both cursors and
  // reads the note at 3 again, which is 20/1.
  struct Case {
    int basenote, response;
  } cases[] = {{20, 4}, {25, 0}, {50, 0}, {5, 1} /* no basenote record before it */};
  for (const Case& c : cases) {
    s.noteCursor = 3;
    s.basenoteCursor = 2;
    EXPECT_EQ(s.findArticle(c.basenote, c.response), 0) << c.basenote << "/" << c.response;
    EXPECT_EQ(s.noteCursor, 3);
    EXPECT_EQ(s.basenoteCursor, 2);
    EXPECT_EQ(s.currentNote.basenote, 20);
    EXPECT_EQ(s.currentNote.response, 1);
  }
}

TEST_F(NoteStoreTest, SearchesAnswerNothingWithoutOpenBoard) {
  // Neither a catalogue nor a board has been opened, and each call still has to answer 0 or false.
  auto store = makeStore();
  EXPECT_EQ(store->findBasenote(1), 0);
  EXPECT_EQ(store->findArticle(1, 0), 0);
  EXPECT_EQ(store->readIndexRecord(0), 0);
  EXPECT_EQ(store->writeNoteRecord(0), 0);
  EXPECT_FALSE(store->appendText("x"));
}

TEST_F(NoteStoreTest, UnopenableBoardFileClosesTheOthers) {
  FaultEnv env;
  // Just the note file cannot be opened. A board with some of its files open would take writes in
  // part, so the rest are closed again and reading an index record answers 0.
  env.failOpen("001bn.kob");
  auto store = makeStore(env);
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "b", "t", "001b");
  EXPECT_EQ(store->selectBoard(), 0);
  EXPECT_EQ(console_.output(), "Can't open '" + dir_.prefix() + "001bn.kob' file.\n");
  EXPECT_EQ(store->boardFilesOpen(), 0);
  EXPECT_EQ(store->readIndexRecord(0), 0);
  EXPECT_EQ(store->catalogCount(), 1);  // the new board stays catalogued
  EXPECT_EQ(store->openBoardName, "001b");
}

TEST_F(NoteStoreTest, UnreadStateCoversEveryCataloguedBoard) {
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  for (int i = 0; i < 120; ++i) {
    // The states go by catalogue position and must reach as far as the catalogue grows, here to
    // 120 records written without opening a board.
    store->currentCatalog = CatalogRecord{"f" + std::to_string(i), "b" + std::to_string(i), "t", ' '};
    ASSERT_EQ(store->writeCatalogRecord(i), 1);
  }
  store->setUnreadState(110, kSomeUnread);
  EXPECT_EQ(store->unreadState(110), kSomeUnread);
  EXPECT_EQ(store->unreadState(111), kUnreadUnknown);
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);  // opening again clears the table
  EXPECT_EQ(store->catalogCount(), 120);
  EXPECT_EQ(store->unreadState(110), kUnreadUnknown);
}

// --- Processes: interruption, a crash before the sort, the lock ---

TEST_F(NoteStoreTest, InterruptedImportSortsTheBoardBeforeEnding) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    installInterruptHandlers();
    {
      // The store needs a block of its own because _exit runs no destructors: it has to be
      // destroyed, and the board sorted, before the _exit(0) below.
      auto store = makeStore();
      store->setSortOnClose(true);
      if (store->openCatalog() != CatalogOpen::kOpened) _exit(2);
      pend(*store, "b", "t", "001b");
      if (store->selectBoard() != 1) _exit(3);
      // An import-like loop: descending numbers, so that nothing is in order until sorted.
      for (int n = 900000; n > 0 && !interruptRequested(); --n) {
        store->currentIndex = IndexRecord{n, "95/03/07", "a", 0, "t", ' '};
        if (store->writeIndexRecord(store->indexRecordCount()) != 1) _exit(4);
        // The byte goes out after 2001 records, from 900000 down to 898000. By then the handlers
        // are installed and the loop is running, so the parent's SIGINT cannot come too early and
        // end the child outright.
        if (n == 900000 - 2000 && write(ready[1], "r", 1) != 1) _exit(5);
      }
      // A loop that ran out by itself would leave a sorted board too and hide a signal that was
      // not noticed, so this case gets an exit code of its own.
      if (!interruptRequested()) _exit(6);
    }  // the store's destruction closes and sorts the board
    _exit(0);
  }
  // With the parent's copy of the write end closed, a child that dies early ends the pipe and the
  // read returns 0; otherwise the read would wait for ever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ASSERT_EQ(kill(pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::vector<int> numbers = leadingNumbers(file("001bi.kob"), 107);
  ASSERT_GE(numbers.size(), 2000u);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_FALSE(dir_.exists("001bu.tmp"));
}

TEST_F(NoteStoreTest, BoardLeftUnsortedByAKilledRunIsSortedAtOpen) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto store = makeStore();
    store->setSortOnClose(true);
    if (store->openCatalog() != CatalogOpen::kOpened) _exit(2);
    pend(*store, "b", "t", "001b");
    if (store->selectBoard() != 1) _exit(3);
    for (int n = 12000; n > 0; --n) {  // more than the write-behind buffer holds
      store->currentIndex = IndexRecord{n, "95/03/07", "a", 0, "t", ' '};
      store->writeIndexRecord(store->indexRecordCount());
    }
    // SIGKILL cannot be caught, so records still in the process's memory are lost, and those on
    // the disk stay in descending order from 12000.
    raise(SIGKILL);  // no close, no sort
    _exit(7);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<int> before = leadingNumbers(file("001bi.kob"), 107);
  ASSERT_GT(before.size(), 1000u);  // what reached the disk before the kill
  ASSERT_FALSE(std::is_sorted(before.begin(), before.end()));

  // This store does not have the sort at close turned on, so the order comes from the open alone.
  // Each number that reached the disk must then be found.
  auto store = makeStore();
  ASSERT_EQ(store->openCatalog(), CatalogOpen::kOpened);
  pend(*store, "b", "t", "001b");
  ASSERT_EQ(store->selectBoard(), 1);
  for (int n : before) ASSERT_EQ(store->findBasenote(n), 1) << n;
}

TEST_F(NoteStoreTest, SecondKobsFindsTheStoreLockedBeforeTouchingIt) {
  auto first = makeStore();
  ASSERT_EQ(first->openCatalog(), CatalogOpen::kOpened);
  // The first store keeps its lock while the file is taken away. A second store that went on to
  // the catalogue would make it anew and fail the check after the wait.
  std::remove(dir_.file("notefile.kob").c_str());  // so that any touch of it would show
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    CapturedConsole console;
    auto second = makeStore();
    CatalogOpen result = second->openCatalog();
    bool quiet = console.output().find('\n') == console.output().size() - 1;  // one line
    // lockHeld tells of a lock held by another kobs, not by this store: it is true for the second,
    // which is refused, and false for the third below, which opens. _exit also keeps the child
    // from destroying its copy of the first store.
    _exit(result == CatalogOpen::kLocked && second->lockHeld() && quiet ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(dir_.exists("notefile.kob"));

  // Once the first has ended, the store can be opened again.
  first.reset();
  auto third = makeStore();
  EXPECT_EQ(third->openCatalog(), CatalogOpen::kOpened);
  EXPECT_FALSE(third->lockHeld());
}

}  // namespace
}  // namespace kobs
