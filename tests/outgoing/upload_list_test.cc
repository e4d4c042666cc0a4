// The upload list: entries appended as the macro reads them, lines kept to 79 bytes, the
// message numbering, and the compaction that never leaves a damaged list.
#include "outgoing/upload_list.h"

#include <gtest/gtest.h>

#include "outgoing/message_name.h"
#include "outgoing/outgoing_fixture.h"
#include "support/fault_env.h"

namespace kobs::testing {
namespace {

// Exercises appending, reading, numbering and compacting on one real list file, usr/abcd1234.kob,
// which list() reads back byte for byte. The fourth line of an entry, the message path, ties the
// list to the files in the upload directory: numbering avoids the names found in both, and
// compaction keeps the entries whose file still exists. Tests that need failing I/O build their
// own Console, NoteStore and ComposeContext over a FaultEnv, because context() is bound to the
// fixture's Env.
class UploadListTest : public OutgoingTest {};

TEST_F(UploadListTest, QueuedRequestsAppendFourLineEntriesOverAFinalCtrlZ) {
  ComposeContext& c = context();
  const std::string upl = config.uploadDir;
  // The request text carries three lines; queueRequest adds the message path as the fourth.
  ASSERT_EQ(queueRequest(c, "response\r\nsig.test\r\n12\r\n", upl + "00000upl"), 0);
  // The next append has to start on this DOS end-of-file byte, not after it, so that the two
  // entries end up adjacent.
  dir.write("usr/abcd1234.kob", list() + "\x1A");
  ASSERT_EQ(queueRequest(c, "postmail\r\nxyz00001\r\nhello\r\n", upl + "00001upl"), 0);
  EXPECT_EQ(list(), entryLines("response", "sig.test", "12", upl + "00000upl") +
                        entryLines("postmail", "xyz00001", "hello", upl + "00001upl"));
}

TEST_F(UploadListTest, LongLinesAreCutAtACharacterBoundaryAndReadersSkipTheRest) {
  ComposeContext& c = context();
  // 78 ASCII bytes and a double-byte character: the cut at 79 would split it.
  std::string subject = std::string(78, 'a') + "\x88\x9f" + "tail";
  // The subject's first 79 bytes would end in 0x88, a lead byte without its trail byte, so the
  // line stops at 78 and "tail" is lost with the character.
  ASSERT_EQ(queueRequest(c, "postmail\r\nxyz00001\r\n" + subject + "\r\n", "upl\\00004upl"), 0);
  EXPECT_EQ(list(), entryLines("postmail", "xyz00001", std::string(78, 'a'), "upl\\00004upl"));

  // A list written by someone else with an over-long line keeps its entries in step.
  dir.write("usr/abcd1234.kob", entryLines("postmail", "x", std::string(120, 'b'), "upl\\00007upl") +
                                    entryLines("response", "board", "3", "upl\\00008upl"));
  std::vector<UploadEntry> entries;
  ASSERT_TRUE(readUploadList(Env::host(), user.fileStem + ".kob", &entries));
  ASSERT_EQ(entries.size(), 2u);
  // Of the 120 bytes 79 are kept and the other 41 skipped up to the line end. Taken as a line of
  // their own, they would become the path and shift every later entry by one line.
  EXPECT_EQ(entries[0].detail, std::string(79, 'b'));
  EXPECT_EQ(entries[1].kind, "response");
  EXPECT_EQ(messageNumberOf(entries[1].path), 8);
}

TEST_F(UploadListTest, AFailedAppendTakesItsPartBackAndAnsweresMinusOne) {
  // A write that fails, and a write whose flush fails.
  for (bool failFlush : {false, true}) {
    SCOPED_TRACE(failFlush ? "flush" : "write");
    FaultEnv faults;
    if (failFlush) {
      // By the time a flush fails the new entry may already be in the file, so the append has to
      // cut the list back to its former length.
      faults.failSync("abcd1234.kob");
    } else {
      faults.setWriteBudget(0);
    }
    Console console(config, faults);
    NoteStore store(faults, config);
    ComposeContext c{faults, config, console, store, user, {}};
    dir.write("usr/abcd1234.kob", entryLines("response", "b", "1", "upl\\00000upl"));
    EXPECT_EQ(queueRequest(c, "response\r\nb\r\n2\r\n", "upl\\00001upl"), -1);
    EXPECT_EQ(list(), entryLines("response", "b", "1", "upl\\00000upl"));
  }
}

TEST_F(UploadListTest, MessageNumbersFollowTheListAndSkipFilesOfAnyExtensionOrCase) {
  ComposeContext& c = context();
  std::string path;
  ASSERT_TRUE(newMessageName(c, &path));
  EXPECT_EQ(path, config.uploadDir + "00000upl");

  dir.write("usr/abcd1234.kob", entryLines("response", "b", "1", config.uploadDir + "00007upl") +
                                    entryLines("response", "b", "1", config.uploadDir + "00003upl"));
  dir.write("upl/00008upl.bak", "x");
  dir.write("upl/00009UPL", "x");  // the bare name, in another case
  // Counting goes on from 7, not from the later entry's 3. The .bak file takes 8 and the
  // upper-case name takes 9, which leaves 10.
  ASSERT_TRUE(newMessageName(c, &path));
  EXPECT_EQ(path, config.uploadDir + "00010upl");
}

TEST_F(UploadListTest, NumbersNeverWrapOntoAFileAndRunningOutIsSaid) {
  ComposeContext& c = context();
  dir.write("usr/abcd1234.kob", entryLines("response", "b", "1", config.uploadDir + "32767upl") +
                                    entryLines("response", "b", "1", config.uploadDir + "00001upl"));
  dir.write("upl/00000upl", "still waiting");
  std::string path;
  // No number follows 32767 here. 0 belongs to a file and 1 to a list entry that has no file, so 2
  // is the lowest number free in both places.
  ASSERT_TRUE(newMessageName(c, &path));
  EXPECT_EQ(path, config.uploadDir + "00002upl");
}

TEST_F(UploadListTest, CompactionKeepsPendingEntriesOrTheLastOne) {
  ComposeContext& c = context();
  const std::string upl = config.uploadDir;
  std::string all = entryLines("response", "b", "1", upl + "00000upl") + entryLines("postmail", "x", "s", upl + "00001upl") +
                    entryLines("profile", "x (h)", "", upl + "00002upl");
  dir.write("usr/abcd1234.kob", all);
  dir.write("upl/00001upl", "\r\nbody\r\n");
  // Only 00001upl exists, so the entries before and after it are dropped.
  ASSERT_TRUE(compactUploadList(c));
  EXPECT_EQ(list(), entryLines("postmail", "x", "s", upl + "00001upl"));
  EXPECT_FALSE(dir.exists("usr/upload.tmp"));

  dir.write("usr/abcd1234.kob", all);
  dir.makeDir("gone");
  std::remove(dir.file("upl/00001upl").c_str());
  // With no message file left, the last entry stays although its own file is gone. The list does
  // not become empty, and newMessageName still finds a number in it to go on from.
  ASSERT_TRUE(compactUploadList(c));
  EXPECT_EQ(list(), entryLines("profile", "x (h)", "", upl + "00002upl"));
}

TEST_F(UploadListTest, ACompactionThatCannotFinishLeavesTheOldList) {
  const std::string upl = config.uploadDir;
  // Neither message has a file, so a compaction that got through would shorten this list to its
  // last entry. Finding it whole afterwards proves that it was not replaced.
  std::string all = entryLines("response", "b", "1", upl + "00000upl") + entryLines("postmail", "x", "s", upl + "00001upl");
  struct Case {
    const char* what;
    void (*arm)(FaultEnv&);
  } cases[] = {
      {"flush", [](FaultEnv& f) { f.failSync("upload.tmp"); }},
      {"rename", [](FaultEnv& f) { f.failRename(); }},
      {"write", [](FaultEnv& f) { f.setWriteBudget(3); }},
      {"create", [](FaultEnv& f) { f.failOpen("upload.tmp", true); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    dir.write("usr/abcd1234.kob", all);
    FaultEnv faults;
    k.arm(faults);
    Console console(config, faults);
    NoteStore store(faults, config);
    ComposeContext c{faults, config, console, store, user, {}};
    EXPECT_FALSE(compactUploadList(c));
    EXPECT_EQ(list(), all);
    // The work file must go whichever step failed, also when it was complete and only the rename
    // did not succeed.
    EXPECT_FALSE(dir.exists("usr/upload.tmp"));
  }
}

TEST_F(UploadListTest, ACompactionWorkFileIsNeverOpenedThroughALink) {
  ComposeContext& c = context();
  dir.write("usr/abcd1234.kob", entryLines("response", "b", "1", config.uploadDir + "00000upl"));
  dir.write("victim", "mine");
  // The work file has a fixed name. An ordinary truncating open would follow the link and write
  // the list over "victim".
  ASSERT_EQ(::symlink(dir.file("victim").c_str(), dir.file("usr/upload.tmp").c_str()), 0);
  ASSERT_TRUE(compactUploadList(c));
  EXPECT_EQ(dir.read("victim"), "mine");
}

}  // namespace
}  // namespace kobs::testing
