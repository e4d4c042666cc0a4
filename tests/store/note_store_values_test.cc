// Reading the open board without moving the cursor: records by value, runs of records
// read whole (also those still waiting in the write buffer), the searches by value, and
// the table of basenotes, which follows every change of the index file.
#include <gtest/gtest.h>

#include "store/note_store.h"
#include "support/board_fixture.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::TempDir;

// Builds a small board on disk and opens it, so each test starts from the same three notes:
// basenote 1, its response 2, and basenote 4. The gaps (response 1, basenotes 2 and 3) give the
// searches something to miss.
class NoteStoreValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.logDir = dir_.prefix();
    dir_.write("notefile.kob", testing::catalogLine("fj.test", "001fjte"));
    dir_.write("001fjtei.kob", testing::indexLine(false, 1, "95/03/07", "pcs00001", 2) +
                                   testing::indexLine(false, 4, "95/03/08", "pcs00002", 0));
    dir_.write("001fjten.kob", testing::noteLine(false, 1, 0, "95/03/07", "pcs00001", 5, 0) +
                                   testing::noteLine(false, 1, 2, "95/03/07", "pcs00003", 5, 5) +
                                   testing::noteLine(false, 4, 0, "95/03/08", "pcs00002", 5, 10));
    dir_.write("001fjter.kob", "aaaaabbbbbccccc");
    store_ = std::make_unique<NoteStore>(Env::host(), config_);
    ASSERT_EQ(store_->openCatalog(), CatalogOpen::kOpened);
    // selectBoard takes no argument; the board it opens is named here, so this has to be set
    // first.
    store_->pendingCatalog = CatalogRecord{"001fjte", "fj.test", "title", ' '};
    ASSERT_EQ(store_->selectBoard(), 1);
  }

  TempDir dir_;
  Config config_;
  CapturedConsole console_;
  std::unique_ptr<NoteStore> store_;
};

TEST_F(NoteStoreValuesTest, ValuesLeaveTheCursorAndCurrentRecords) {
  NoteStore& s = *store_;
  // Both cursors are put on the last record first (note 2, index 1), so a read by value that moved
  // one would show at the end.
  ASSERT_EQ(s.findArticle(4, 0), 1);
  ASSERT_EQ(s.findBasenote(4), 1);
  NoteRecord note = s.currentNote;
  IndexRecord index = s.currentIndex;
  EXPECT_EQ(s.noteRecordAt(1)->author, "pcs00003");
  EXPECT_EQ(s.indexRecordAt(0)->responseCount, 2);
  EXPECT_FALSE(s.noteRecordAt(3));
  EXPECT_EQ(s.notePosition(1, 2), 1);
  // A miss is -1 because 0 is a valid position.
  EXPECT_EQ(s.notePosition(1, 1), -1);
  EXPECT_EQ(s.indexPosition(4), 1);
  EXPECT_EQ(s.indexPosition(2), -1);
  EXPECT_EQ(s.currentNote, note);
  EXPECT_EQ(s.currentIndex, index);
  EXPECT_EQ(s.noteCursor, 2);
  EXPECT_EQ(s.indexCursor, 1);
}

TEST_F(NoteStoreValuesTest, RunsOfRecordsIncludeThoseNotYetWritten) {
  NoteStore& s = *store_;
  s.currentNote = *s.noteRecordAt(2);
  s.currentNote.basenote = 5;
  // Position 3 equals the record count, so this write appends currentNote.
  ASSERT_EQ(s.writeNoteRecord(3), 1);
  std::string bytes;
  // Ten records are asked for but three remain from position 1; the run is cut there and still
  // succeeds.
  ASSERT_TRUE(s.readNoteRecords(1, 10, &bytes));
  ASSERT_EQ(bytes.size(), 3 * NoteRecord::kLength);
  EXPECT_EQ(bytes.substr(0, 13), "000001 000002");
  EXPECT_EQ(bytes.substr(2 * NoteRecord::kLength, 6), "000005");
  // Starting right at the end, position 4 of 4 records, gives an empty run and clears the earlier
  // bytes. One further on is a failure.
  EXPECT_TRUE(s.readNoteRecords(4, 1, &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(s.readNoteRecords(5, 1, &bytes));
}

TEST_F(NoteStoreValuesTest, TheBasenoteTableFollowsTheIndexFile) {
  NoteStore& s = *store_;
  ASSERT_EQ(s.basenotes().size(), 2u);
  EXPECT_EQ(s.basenotes()[0].number, 1);
  EXPECT_EQ(s.basenotes()[0].responseCount, 2);
  s.currentIndex = *s.indexRecordAt(1);
  s.currentIndex.responseCount = 7;
  // The record written is currentIndex, so it is filled first; the table has to show the 7 without
  // the board being reopened.
  ASSERT_EQ(s.writeIndexRecord(1), 1);
  EXPECT_EQ(s.basenotes()[1].responseCount, 7);
  s.closeBoard();
  EXPECT_TRUE(s.basenotes().empty());
  ASSERT_EQ(s.openBoardFiles(), 1);
  EXPECT_EQ(s.basenotes().size(), 2u);
  EXPECT_EQ(s.basenotes()[1].responseCount, 7);
}

}  // namespace
}  // namespace kobs
