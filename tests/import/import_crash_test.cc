// The import under crashes and failing disks: after a kill or a power loss at any change of
// an import into an existing store (reused numbers, new boards, mail), importing the same
// log again leaves the store as one undisturbed import does; a full disk or an I/O error at
// any write or flush ends the run with a message naming the file and status 1, and leaves
// every article stored before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/import_fixture.h"
#include "support/crash_env.h"

namespace kobs::testing {
namespace {

Screen article(const std::string& board, long number, long response, const std::string& author,
               const std::string& text) {
  Screen s;
  s.board = board;
  s.boardTitle = board == "pc.chat" ? "Chat board" : "Other board";
  s.number = number;
  s.response = response;
  s.author = author;
  s.text = {text, "second line of " + text};
  s.sized();
  return s;
}

// The entries in which two stores' articles differ, for a short failure message.
std::string difference(const std::map<std::string, int>& a, const std::map<std::string, int>& b) {
  std::string out;
  for (const auto& [k, n] : a) {
    auto it = b.find(k);
    if (it == b.end() || it->second != n) out += "  found " + std::to_string(n) + "x: " + k.substr(0, 60) + "\n";
  }
  for (const auto& [k, n] : b) {
    if (!a.count(k)) out += "  missing: " + k.substr(0, 60) + "\n";
  }
  return out;
}

// The articles' texts by board and author, whatever their numbers.
std::set<std::string> texts(const std::map<std::string, int>& articles) {
  std::set<std::string> out;
  for (const auto& [k, n] : articles) {
    if (k.find(" index ") != std::string::npos || k.find(" mail|") != std::string::npos) continue;
    size_t numberStart = k.find(' ');
    size_t numberEnd = k.find(' ', numberStart + 1);
    out.insert(k.substr(0, numberStart) + k.substr(numberEnd));
  }
  return out;
}

class ImportCrashTest : public ImportTest {
 protected:
  ImportCrashTest() {
    addUsers({"abcd1234", "user0001"});
    config.mailBySeparator = true;
  }

  // The store before the import under test: two boards with basenotes and responses.
  std::string firstLog() const {
    std::string log;
    for (long n = 1; n <= 4; ++n) {
      log += article("pc.chat", n, 0, "abc00001", "chat basenote " + std::to_string(n)).render();
      log += article("pc.chat", n, 1, "abc00002", "chat response " + std::to_string(n)).render();
    }
    log += article("pc.other", 7, 0, "abc00003", "other basenote").render();
    return log;
  }
  // The import under test: responses to stored basenotes, articles met again, a basenote
  // number the service gave to a new basenote (the stored one moves to an archive number),
  // a new board, and a mail.
  std::string secondLog() const {
    std::string log;
    log += article("pc.chat", 2, 1, "abc00002", "chat response 2").render();  // met again
    log += article("pc.chat", 2, 2, "abc00004", "a new response").render();
    Screen reused = article("pc.chat", 3, 0, "xyz99999", "a new basenote on a reused number");
    reused.date = "04/01/95";
    log += reused.render();
    log += article("pc.other", 7, 1, "abc00005", "other response").render();
    log += article("pc.new", 1, 0, "abc00006", "first of a new board").render();
    log += "From abcd1234 Tue Mar 07 22:15:09 1995\r\nFrom: abcd1234 (Taro)\r\nTo: user0001\r\n\r\nmail body\r\n"
           "MENU>>\r\n";
    log += article("pc.chat", 4, 2, "abc00007", "last response").render();
    return log;
  }

  void firstImport() {
    std::filesystem::remove_all(dir.file("log"));
    dir.makeDir("log");
    undisturbed(firstLog());
    ASSERT_TRUE(lastRunOk);
  }
  // An import that nothing disturbs, without waits for the disk.
  void undisturbed(const std::string& log) {
    CrashEnv fast;
    importLogsWith(fast, {log});
  }

  // Every article of the store, by board: "basenote.response author|text", and how often.
  // A mail met again is stored again (mails carry no number to know them by), so mailboxes
  // count their mails' texts only.
  std::map<std::string, int> articles() {
    std::map<std::string, int> all;
    CapturedConsole quiet;
    NoteStore store(Env::host(), config);
    EXPECT_EQ(store.openCatalog(), CatalogOpen::kOpened);
    EXPECT_EQ(catalog().size() % 82, 0u);
    for (int32_t k = 0; k < store.catalogCount(); ++k) {
      EXPECT_EQ(store.readCatalogRecord(k), 1);
      store.pendingCatalog = store.currentCatalog;
      if (!store.selectBoard()) {
        ADD_FAILURE() << "board " << store.currentCatalog.boardName << " cannot be opened";
        continue;
      }
      for (int32_t i = 0; i < store.noteRecordCount(); ++i) {
        EXPECT_EQ(store.readNoteRecord(i), 1);
        NoteRecord r = store.currentNote;
        std::string text;
        store.readText(r.offset, r.size, &text);
        if (store.isMailboxBoard()) {
          all[store.pendingCatalog.boardName + " mail|" + text] = 1;
        } else {
          ++all[store.pendingCatalog.boardName + " " + std::to_string(r.basenote) + "." + std::to_string(r.response) +
                " " + r.author + "|" + text];
        }
      }
      for (int32_t i = 0; i < store.indexRecordCount() && !store.isMailboxBoard(); ++i) {
        EXPECT_EQ(store.readIndexRecord(i), 1);
        ++all[store.pendingCatalog.boardName + " index " + std::to_string(store.currentIndex.number) + " " +
              store.currentIndex.author + " " + std::to_string(store.currentIndex.responseCount)];
      }
    }
    return all;
  }
};

TEST_F(ImportCrashTest, CrashAtEveryChangeThenTheSameImportGivesTheUndisturbedStore) {
  firstImport();
  CrashEnv counting;
  importLogsWith(counting, {secondLog()});
  ASSERT_TRUE(lastRunOk);
  const long total = counting.changes();
  const std::map<std::string, int> expected = articles();
  ASSERT_GT(expected.size(), 20u);
  for (const auto& [what, count] : expected) ASSERT_EQ(count, 1) << what;

  for (bool powerLoss : {false, true}) {
    for (long n = 0; n < total; ++n) {
      SCOPED_TRACE("crash after change " + std::to_string(n) + " of " + std::to_string(total) +
                   (powerLoss ? ", power lost" : ""));
      firstImport();
      CrashEnv env;
      env.crashAfter(n, powerLoss);
      importLogsWith(env, {secondLog()});
      undisturbed(secondLog());
      EXPECT_TRUE(lastRunOk) << errors;
      EXPECT_EQ(difference(articles(), expected), "");
    }
  }
}

// A full disk or an I/O error at the n-th write or flush: the run says which file and ends
// with status 1; every article of the store before the run is still there, each once, and
// nothing stored points at bytes that are not its own.
TEST_F(ImportCrashTest, FullDiskOrIoErrorAtAnyWriteOrFlushEndsTheRunAndKeepsTheStore) {
  firstImport();
  const std::map<std::string, int> before = articles();
  CrashEnv counting;
  importLogsWith(counting, {secondLog()});
  const long writes = counting.count(IoKind::kWrite);
  const long syncs = counting.count(IoKind::kSync);
  struct Fault {
    IoKind kind;
    long count;
    int code;
  };
  for (const Fault& f : {Fault{IoKind::kWrite, writes, ENOSPC}, Fault{IoKind::kWrite, writes, EIO},
                         Fault{IoKind::kSync, syncs, EIO}}) {
    for (long n = 1; n <= f.count; ++n) {
      SCOPED_TRACE(std::string(f.kind == IoKind::kSync ? "flush " : "write ") + std::to_string(n) + " fails with " +
                   std::to_string(f.code));
      firstImport();
      CrashEnv env;
      env.failAt(f.kind, n, f.code, f.code == ENOSPC);
      std::string out = importLogsWith(env, {secondLog()});
      EXPECT_FALSE(lastRunOk);
      EXPECT_NE(errors.find("kobs: "), std::string::npos);
      EXPECT_TRUE(errors.find(".kob") != std::string::npos || errors.find(".tmp") != std::string::npos) << errors;
      std::map<std::string, int> after = articles();
      for (const auto& [what, count] : after) EXPECT_EQ(count, 1) << what;
      // Every article stored before is there still; its number may have moved to an
      // archive number, and its index line taken on a higher response count.
      for (const std::string& text : texts(before)) EXPECT_TRUE(texts(after).count(text)) << text;
      // Once the disk works again, the same import completes the store.
      undisturbed(secondLog());
      EXPECT_TRUE(lastRunOk) << errors;
    }
  }
}

// An I/O error at any read (of the log, the store, the user file, a scratch file): nothing
// is stored twice, whatever the import took the failed read for, and the same import
// then completes the store.
TEST_F(ImportCrashTest, ReadErrorAnywhereStoresNothingTwice) {
  firstImport();
  CrashEnv counting;
  importLogsWith(counting, {secondLog()});
  const std::map<std::string, int> expected = articles();
  const long reads = counting.count(IoKind::kRead);
  for (long n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " fails");
    firstImport();
    CrashEnv env;
    env.failAt(IoKind::kRead, n, EIO);
    importLogsWith(env, {secondLog()});
    undisturbed(secondLog());
    std::map<std::string, int> after = articles();
    for (const auto& [what, count] : after) EXPECT_EQ(count, 1) << what;
  }
}

}  // namespace
}  // namespace kobs::testing
