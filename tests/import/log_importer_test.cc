// The import driver: its output, the screens it recognises and how logs follow each other.
#include "import/log_importer.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "console/console.h"
#include "import/import_fixture.h"
#include "support/fault_env.h"
#include "support/kobs_run.h"

namespace kobs::testing {
namespace {

class LogImporterTest : public ImportTest {};

TEST_F(LogImporterTest, EmptyLogPrintsTheEmptyBarAndNoMessage) {
  std::string out = importLog("");
  EXPECT_EQ(out, "\nPiling up notes from log file '" + dir.file("log0.txt") + "'....\n" + std::string(78, '.') +
                     std::string(78, '\b') + "\nNo message include.\n");
}

// A log that cannot be opened says why, touches nothing and answers false.
TEST_F(LogImporterTest, LogThatCannotBeOpenedIsReportedAndNothingIsTouched) {
  dir.makeDir("adir");
  dir.write("locked.log", " Note 1  Chat (pc.chat)\r\n");
  FaultEnv failing;
  failing.failOpen("locked.log");
  // Only the missing file has a message of the program's screens; the others are
  // diagnostics, on standard error.
  struct Case {
    std::string name;
    std::string message;
    bool onStandardError;
  } cases[] = {
      {"missing.log", "' is not found.\n", false},
      {"adir", "' is a directory.\n", true},
      {"locked.log", "' cannot be read: Permission denied\n", true},
  };
  for (const Case& c : cases) {
    CapturedConsole console;
    {
      NoteStore store(failing, config);
      UserFile users(failing, config);
      store.openCatalog();
      LogImporter importer(store, users, failing, config, []() -> Console& { std::abort(); });
      std::string path = dir.file(c.name);
      EXPECT_FALSE(importer.importLogFile(path)) << c.name;
      EXPECT_FALSE(users.isOpen()) << c.name;
    }
    std::string message = "Log file '" + dir.file(c.name) + c.message;
    EXPECT_EQ(console.output(), c.onStandardError ? "" : message) << c.name;
    EXPECT_EQ(console.errors(), c.onStandardError ? "kobs: " + message : "") << c.name;
    EXPECT_EQ(catalog(), "") << c.name;
  }
}

// The bar reaches the screen as it moves, not only at the end of the log.
TEST_F(LogImporterTest, ProgressBarIsFlushedAsItMoves) {
  std::string log;
  for (int n = 1; n <= 200; ++n) {
    Screen s;
    s.number = n;
    s.text = {"text of " + std::to_string(n)};
    log += s.sized().render();
  }
  dir.write("big.log", log);
  CapturedConsole console;
  {
    NoteStore store(env, config);
    UserFile users(env, config);
    store.openCatalog();
    LogImporter importer(store, users, env, config, []() -> Console& { std::abort(); });
    std::string path = dir.file("big.log");
    ASSERT_TRUE(importer.importLogFile(path));
  }
  std::vector<int> marks = console.terminal().barMarksAtFlushes();
  EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [](int m) { return m > 0 && m < 78; }))
      << ::testing::PrintToString(marks);
  EXPECT_TRUE(std::count(marks.begin(), marks.end(), 0) >= 1) << "the empty bar is shown first";
}

TEST_F(LogImporterTest, ProgressBarFillsAndSummaryFollows) {
  Screen b;
  b.text = {"x"};
  b.sized();
  Screen r1 = b, r2 = b;
  r1.response = 1;
  r2.response = 2;
  std::string out = importLog(b.render() + r1.render() + r2.render());
  std::string bar = std::string(78, '.') + std::string(78, '\b');
  size_t at = out.find(bar);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.substr(at + bar.size()), std::string(78, 'o') + "\n1 basenote & 2 responses included.\n");
}

TEST_F(LogImporterTest, MarkerAtTheStartOfAContinuationPieceIsRecognised) {
  Screen b;
  b.text = {"x"};
  b.sized();
  // 255 bytes fill the first piece; the article header begins the second.
  std::string log = std::string(255, 'y') + b.render();
  EXPECT_EQ(summary(importLog(log)), "1 basenote included.\n");
}

TEST_F(LogImporterTest, LogsOneAfterTheOtherEachCountFromZeroAndReopenTheSameBoard) {
  Screen a;
  a.number = 1;
  a.text = {"a"};
  a.sized();
  Screen b = a;
  b.number = 2;
  b.text = {"b"};
  b.sized();
  std::string out = importLogs({a.render(), b.render()});
  size_t first = out.find("1 basenote included.\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("1 basenote included.\n", first + 1), std::string::npos);
  EXPECT_EQ(store("001pcchi.kob").size(), 2 * 107u);
  EXPECT_EQ(store("001pcchr.kob"), "a\r\nb\r\n");
}

TEST_F(LogImporterTest, BinaryJunkAndNulBytesAreReadAsOrdinaryLines) {
  Screen b;
  b.text = {"x"};
  b.sized();
  std::string junk("\0\x01\xff Note \x82", 9);
  junk += std::string(1000, '\xfe') + "\r\n" + std::string("\0 Note 3 t (b)\r\n", 16);
  EXPECT_EQ(summary(importLog(junk + b.render())), "1 basenote included.\n");
  // A line of megabytes is read in pieces like any other.
  EXPECT_EQ(summary(importLog(std::string(4 << 20, 'z') + "\r\n" + b.render())), "No message include.\n");
  Screen c = b;
  c.number = 2;
  EXPECT_EQ(summary(importLog(std::string(4 << 20, 'z') + "\r\n" + c.render())), "1 basenote included.\n");
}


// The driver looks at a line again once the capture it started has read on (an article's
// header line that is also an announcement header line): the line must outlast the reading
// of texts longer than the log's buffer.
TEST_F(LogImporterTest, ALineIsStillThereWhenItsCaptureHasReadFarOn) {
  std::string log;
  for (int k = 1; k <= 3; ++k) {
    const std::string board = "ann.news" + std::to_string(k);
    config.announcementHeaders.push_back("Secretariat news (" + board + ")");
    Screen news;  // its header line is the announcement header line of its own board
    news.board = board;
    news.boardTitle = "Secretariat news";
    news.number = 1000;
    news.text.assign(1200, std::string(70, 'a' + k));  // more than the log's buffer holds
    news.sized();
    ASSERT_TRUE(news.header().ends_with(config.announcementHeaders.back()));
    log += news.render() + "[ NEWS 1 ]\r\nTitle: Notice\r\nBytes: 2  Date: 1995/03/01 10:23\r\nn\r\n";
  }
  EXPECT_EQ(summary(importLog(log)), "3 basenotes & 3 news included.\n");
}

TEST_F(LogImporterTest, AsksForTheFileNameWhenNoneIsGiven) {
  Screen b;
  b.text = {"x"};
  b.sized();
  dir.write("typed.log", b.render());
  CapturedConsole console(dir.file("typed.log") + "\r");
  {
    NoteStore store(env, config);
    UserFile users(env, config);
    store.openCatalog();
    std::unique_ptr<Console> dialogue;
    LogImporter importer(store, users, env, config, [&]() -> Console& {
      if (!dialogue) dialogue = std::make_unique<Console>(config, env);
      return *dialogue;
    });
    std::string path;
    importer.importLogFile(path);
    EXPECT_EQ(path, dir.file("typed.log"));
  }
  const std::string& out = console.output();
  EXPECT_EQ(out.rfind("log file name : ", 0), 0u);
  EXPECT_NE(out.find("\n\nPiling up notes from log file '" + dir.file("typed.log") + "'....\n"), std::string::npos);
  EXPECT_EQ(summary(out), "1 basenote included.\n");
}


// The command line: `kobs l` with three logs, one missing.
TEST(LogImportCommand, ImportsEveryLogNamedInOrder) {
  KobsSandbox box;
  Screen a;
  a.text = {"a"};
  a.sized();
  box.write("a.log", a.render());
  // The logs after one that cannot be opened are imported, and the run ends with status 1.
  KobsRunResult r = box.run({"l", "a.log", "missing.log", "a.log"});
  EXPECT_EQ(r.exitStatus, 1);
  std::string bar = std::string(78, '.') + std::string(78, '\b');
  std::string piling = "\nPiling up notes from log file 'a.log'....\n";
  EXPECT_EQ(r.output.substr(0, piling.size() + bar.size() + 78 + 22),
            piling + bar + std::string(78, 'o') + "\n1 basenote included.\n");
  EXPECT_NE(r.output.find("Log file 'missing.log' is not found.\n"), std::string::npos);
  EXPECT_NE(r.output.find(bar + std::string(78, 'o') + "\nNo message include.\n"), std::string::npos);
  EXPECT_EQ(box.read("log/001pcchr.kob"), "a\r\n");
}


// The demo's sample log: every screen kind in one session. A second import stores its
// mail and announcement again, by design, and no board article twice.
TEST_F(LogImporterTest, SampleLogOfTheDemo) {
  addUsers({"demo0001"});
  config.announcementHeaders = {"\x8E\x96\x96\xB1\x8B\xC7\x82\xA9\x82\xE7\x82\xCC\x82\xA8\x92\x6D\x82\xE7\x82\xB9 (ann.info)"};
  std::string log = readHostFile(std::string(KOBS_SOURCE_DIR) + "/demo/sample.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(summary(importLog(log)), "3 basenotes & 3 responses & 2 mails & 1 announce included.\n");
  std::string boards = store("001pcchi.kob") + store("001pcchn.kob") + store("001pcchr.kob") +
                       store("002gaini.kob") + store("002gainn.kob") + store("002gainr.kob");
  EXPECT_EQ(summary(importLog(log)), "2 mails & 1 announce included.\n");
  EXPECT_EQ(store("001pcchi.kob") + store("001pcchn.kob") + store("001pcchr.kob") + store("002gaini.kob") +
                store("002gainn.kob") + store("002gainr.kob"),
            boards);
}

}  // namespace
}  // namespace kobs::testing
