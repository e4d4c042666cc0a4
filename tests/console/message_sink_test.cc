// The message sink of the lower layers: batch modes print each message as it stands; the
// reader keeps them for its status line, and nothing reaches the screen meanwhile.
#include "console/message_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "store/note_store.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"
#include "users/seq_file.h"
#include "users/user_file.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::TempDir;

// Both configured directories lie under a temporary directory that exists, but "missing" itself is
// not created here, so opening a file in it fails and produces a message. The captured console
// shows whether that message was printed.
class MessageSinkTest : public ::testing::Test {
 protected:
  MessageSinkTest() {
    config_.logDir = dir_.prefix() + "missing\\";
    config_.userDir = dir_.prefix() + "missing\\";
  }
  // The bare message without a line end, as a sink keeps it; the printed form adds "\n".
  std::string cantOpen(const std::string& name) { return "Can't open '" + dir_.prefix() + "missing\\" + name + "' file."; }

  TempDir dir_;
  Config config_;
  CapturedConsole console_;
};

// No sink is set on the three objects, so their messages go to the console, one line each in the
// order of the calls.
TEST_F(MessageSinkTest, BatchModesPrintEachMessageAsBefore) {
  NoteStore store(Env::host(), config_);
  EXPECT_EQ(store.openCatalog(), CatalogOpen::kFailed);
  SeqFile seq(Env::host());
  seq.setFilename(dir_.prefix() + "missing\\user.seq");
  EXPECT_EQ(seq.open(), 0);
  UserFile users(Env::host(), config_);
  EXPECT_EQ(users.open(), 0);
  EXPECT_EQ(console_.output(), cantOpen("notefile.kob") + "\n" + cantOpen("user.seq") + "\n" +
                                   cantOpen("userfile.kob") + "\n");
}

TEST_F(MessageSinkTest, TheReaderCollectsThemAndTheScreenStaysUntouched) {
  // Declared before the objects that report to it, and so destroyed after them.
  KeptMessages kept;
  NoteStore store(Env::host(), config_);
  store.setMessageSink(kept);
  EXPECT_EQ(store.openCatalog(), CatalogOpen::kFailed);
  EXPECT_EQ(kept.last(), cantOpen("notefile.kob"));

  SeqFile seq(Env::host());
  seq.setMessageSink(kept);
  seq.setFilename(dir_.prefix() + "missing\\user.seq");
  EXPECT_EQ(seq.open(), 0);
  UserFile users(Env::host(), config_);
  users.setMessageSink(kept);
  EXPECT_EQ(users.open(), 0);

  EXPECT_EQ(kept.last(), cantOpen("userfile.kob"));
  // last() only looked at the newest message, so take() still returns all three, oldest first, and
  // leaves the sink empty.
  std::vector<std::string> all = kept.take();
  EXPECT_EQ(all, (std::vector<std::string>{cantOpen("notefile.kob"), cantOpen("user.seq"), cantOpen("userfile.kob")}));
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(kept.last(), "");
  EXPECT_EQ(console_.output(), "");
}

TEST_F(MessageSinkTest, BoardFilesThatCannotBeOpenedAreReportedToTheSink) {
  // With the fixture's missing directory openCatalog() would already fail; the test has to get as
  // far as selectBoard().
  config_.logDir = dir_.prefix();
  dir_.makeDir("001boi.kob");  // a directory where the index file should be
  NoteStore store(Env::host(), config_);
  ASSERT_EQ(store.openCatalog(), CatalogOpen::kOpened);
  KeptMessages kept;
  store.setMessageSink(kept);
  // The board name "001bo" followed by "i.kob" gives the index file, whose place the directory has
  // taken.
  store.pendingCatalog = CatalogRecord{"001bo", "board.name", "title", ' '};
  EXPECT_EQ(store.selectBoard(), 0);
  EXPECT_EQ(kept.take(), std::vector<std::string>{"Can't open '" + dir_.prefix() + "001boi.kob' file."});
  EXPECT_EQ(console_.output(), "");
}

}  // namespace
}  // namespace kobs
