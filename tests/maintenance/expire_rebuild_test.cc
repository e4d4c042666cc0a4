// The expiry and rebuild command in process, on small stores built from the record layouts:
// the first-match rule of the index lines, a text file that ends early, and that a failure or
// a kill at any point never loses a board. The command's main paths run end to end in
// tests/e2e/maintenance_e2e_test.cc.
#include "maintenance/expire_rebuild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <algorithm>

#include <gtest/gtest.h>

#include "support/board_fixture.h"
#include "support/crash_env.h"
#include "support/fake_terminal.h"
#include "support/fault_env.h"
#include "support/pass_through_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::FaultEnv;
using testing::TempDir;

using testing::Article;
using testing::Board;
using testing::indexLine;
using testing::rebuilt;

class ExpireRebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.makeDir("log");
    config_.logDir = dir_.prefix() + "log\\";
  }
  std::string path(const std::string& name) const { return "log/" + name; }

  void writeStore(const std::vector<Board>& boards) {
    std::string catalog;
    for (const Board& b : boards) {
      catalog += b.catalog();
      dir_.write(path(b.file + "i.kob"), b.index);
      dir_.write(path(b.file + "n.kob"), b.notes);
      dir_.write(path(b.file + "r.kob"), b.text);
    }
    dir_.write(path("notefile.kob"), catalog);
  }

  void expectBoard(const Board& b) const {
    EXPECT_EQ(dir_.read(path(b.file + "i.kob")), b.index) << b.name;
    EXPECT_EQ(dir_.read(path(b.file + "n.kob")), b.notes) << b.name;
    EXPECT_EQ(dir_.read(path(b.file + "r.kob")), b.text) << b.name;
    for (const char* work : {"i.tmp", "n.tmp", "r.tmp"}) {
      EXPECT_FALSE(dir_.exists(path(b.file + work))) << b.name << " " << work;
    }
  }

  std::string run(const std::string& date, Env& env = Env::host()) {
    CapturedConsole console;
    ok_ = expireAndRebuild(env, config_, date);
    errors_ = console.errors();
    return console.output();
  }
  // Runs quietly; whether every board could be rebuilt.
  bool run(int, const std::string& date, Env& env = Env::host()) {
    run(date, env);
    return ok_;
  }

  bool ok_ = true;
  std::string errors_;  // what the last run reported on standard error

  TempDir dir_;
  Config config_;
};

const Article kBase1{1, 0, "92/11/01", "abc00001", "basenote one\r\n"};
const Article kResp1{1, 1, "92/11/20", "abc00002", "an old response\r\n"};
const Article kBase2{2, 0, "92/12/10", "abc00002", "basenote two\r\n"};
const Article kResp3{2, 1, "92/12/11", "abc00001", "a new response\r\n"};

TEST_F(ExpireRebuildTest, IndexLineIsTheFirstMatchAndUnmatchedOnesGo) {
  Board b("pc.general", "001pcal");
  b.add(kBase1).add(kBase2);
  b.index = indexLine(false, 9, "92/01/01", "nobody") +                  // no such basenote: dropped
            indexLine(false, 1, kBase1.date, kBase1.author, 5, "first") + // the one kept
            indexLine(false, 1, kBase1.date, kBase1.author, 7, "second") +
            indexLine(false, 2, "92/12/11", kBase2.author);  // another date: basenote 2 gets none
  writeStore({b});

  run("00/00/00");

  EXPECT_EQ(dir_.read(path("001pcali.kob")), indexLine(false, 1, kBase1.date, kBase1.author, 5, "first"));
}

// The bar reaches the screen as it moves, not only when the board is done.
TEST_F(ExpireRebuildTest, ProgressBarIsFlushedAsItMoves) {
  Board b("pc.general", "001pcal");
  b.garbage("dropped text\r\n");  // the board must be rewritten
  for (int n = 1; n <= 200; ++n) b.add({n, 0, "92/11/01", "abc00001", "basenote " + std::to_string(n) + "\r\n"});
  writeStore({b});
  CapturedConsole console;
  expireAndRebuild(Env::host(), config_, "00/00/00");
  std::vector<int> marks = console.terminal().barMarksAtFlushes();
  EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [](int m) { return m > 0 && m < 78; }))
      << ::testing::PrintToString(marks);
  EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));
}

TEST_F(ExpireRebuildTest, MissingCatalogPrintsOnlyTheHeading) {
  EXPECT_EQ(run("92/12/06"), "<<< DELETE before 92/12/06 >>>\n\n");
}

TEST_F(ExpireRebuildTest, TextFileEndingEarlyGivesTheSizeActuallyCopied) {
  Board b("pc.general", "001pcal");
  b.add(kBase1).add(kResp1);
  std::string cut = b.text.substr(0, b.text.size() - 5);
  b.text = cut;
  writeStore({b});

  run("00/00/00");

  Board expected = rebuilt(b, {kBase1, {1, 1, kResp1.date, kResp1.author, kResp1.text.substr(0, kResp1.text.size() - 5)}});
  expectBoard(expected);
}

TEST_F(ExpireRebuildTest, LongRunsOfTextAreCopiedWhole) {
  // Texts of megabytes that follow each other are copied in one piece by the host.
  std::string long1(1500000, 'a'), long2(1200000, 'b');
  Article a{1, 0, "92/11/01", "abc00001", long1 + "\r\n"};
  Article r{1, 1, "92/12/01", "abc00002", long2 + "\r\n"};
  Article s{1, 2, "92/12/02", "abc00003", "short\r\n"};
  Board b("pc.general", "001pcal");
  b.add(a).add(r).garbage(long2).add(s);
  writeStore({b});

  run("00/00/00");

  expectBoard(rebuilt(b, {a, r, s}));
}

TEST_F(ExpireRebuildTest, ManyShortTextsAreCopiedInOrderAcrossTheReadWindow) {
  // Megabytes of short texts, each its own, with unreferenced text and stored-twice articles
  // between them: the kept texts are gathered from a window onto the old text file, some of
  // them across the window's edge, many to one write.
  Board b("pc.general", "001pcal");
  std::vector<Article> kept;
  for (int n = 1; n <= 3000; ++n) {
    std::string text = "text of article " + std::to_string(n) + " " + std::string(600 + n % 300, 'a' + n % 26) + "\r\n";
    Article a{n, 0, "92/12/01", "abc00001", text};
    b.add(a);
    kept.push_back(a);
    if (n % 7 == 0) b.garbage(std::string(n % 500, 'g'));
    if (n % 11 == 0) b.again(a);
  }
  ASSERT_GT(b.text.size(), 2000000u);
  FaultEnv shortReads;
  shortReads.setShortReads(100000);
  struct Case {
    const char* what;
    Env* env;
  } cases[] = {{"host files", &Env::host()}, {"short reads, one write per piece", &shortReads}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeStore({b});
    run("00/00/00", *c.env);
    expectBoard(rebuilt(b, kept));
  }
}

TEST_F(ExpireRebuildTest, FailingWorkFileLeavesTheBoardAsItWas) {
  Board b("pc.general", "001pcal");
  b.add(kBase1).garbage("replaced").add(kResp1);
  writeStore({b});
  struct Case {
    const char* what;
    void (*arrange)(FaultEnv&);
  } cases[] = {
      {"note work file cannot be created", [](FaultEnv& e) { e.failOpen("n.tmp", true); }},
      {"text work file cannot be created", [](FaultEnv& e) { e.failOpen("r.tmp", true); }},
      {"disk full while writing", [](FaultEnv& e) { e.setWriteBudget(100); }},
      {"work files cannot be synced", [](FaultEnv& e) { e.failSync(); }},
      {"index file cannot be opened", [](FaultEnv& e) { e.failOpen("001pcali.kob"); }},
      {"text file cannot be opened", [](FaultEnv& e) { e.failOpen("001pcalr.kob"); }},
  };
  for (const Case& c : cases) {
    FaultEnv env;
    c.arrange(env);
    std::string out = run("00/00/00", env);
    SCOPED_TRACE(c.what);
    expectBoard(b);
    EXPECT_FALSE(ok_);
    EXPECT_NE(errors_.find("pc.general: left as it was"), std::string::npos) << errors_;
    EXPECT_EQ(out.find("left as it was"), std::string::npos);
  }
}

// Records the paths of the files it creates.
class CreationsEnv final : public testing::PassThroughEnv {
 public:
  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (mode != OpenMode::kRead && mode != OpenMode::kReadWrite) created.push_back(path);
    return base().openFile(path, mode, file);
  }
  bool createdAny(const std::string& part) const {
    for (const std::string& p : created) {
      if (p.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> created;
};

TEST_F(ExpireRebuildTest, BoardTheRebuildWouldLeaveAsItIsKeepsItsFiles) {
  Board clean("pc.clean", "001pccl");
  clean.add(kBase1).add(kResp1).add(kBase2);
  Board dirty("pc.dirty", "002pcdi");
  dirty.add(kBase1).garbage("replaced").add(kResp1).add(kBase2);
  writeStore({clean, dirty});
  CreationsEnv env;

  std::string out = run("00/00/00", env);

  // The clean board gets no work files; it shows as a rewritten board does.
  expectBoard(clean);
  expectBoard(rebuilt(dirty, {kBase1, kResp1, kBase2}));
  EXPECT_FALSE(env.createdAny("001pccl"));
  EXPECT_TRUE(env.createdAny("002pcdin.tmp"));
  EXPECT_EQ(out, "<<< REBUILD >>>\n\npc.clean :\n" + testing::fullProgressBar() + "pc.dirty :\n" +
                     testing::fullProgressBar());
}

TEST_F(ExpireRebuildTest, AnyDifferenceFromTheRebuiltFormRewritesTheBoard) {
  const Article base2Short{2, 0, "92/12/10", "abc00002", "basenote two\r"};
  struct Case {
    const char* what;
    const char* date;
    void (*spoil)(Board&);
    std::vector<Article> kept;
  } cases[] = {
      {"a record stored twice", "00/00/00",
       [](Board& b) {
         b = Board(b.name, b.file);
         b.add(kBase1).add(kResp1).again(kResp1).add(kBase2);
       },
       {kBase1, kResp1, kBase2}},
      {"text that no record refers to, at the end", "00/00/00", [](Board& b) { b.garbage("gone"); },
       {kBase1, kResp1, kBase2}},
      {"text that no record refers to, between texts", "00/00/00",
       [](Board& b) {
         b = Board(b.name, b.file);
         b.add(kBase1).garbage("gone").add(kResp1).add(kBase2);
       },
       {kBase1, kResp1, kBase2}},
      {"an index line of no basenote", "00/00/00",
       [](Board& b) { b.index += indexLine(false, 9, "92/01/01", "nobody"); }, {kBase1, kResp1, kBase2}},
      {"index lines in another order", "00/00/00",
       [](Board& b) {
         size_t half = b.index.size() / 2;
         b.index = b.index.substr(half) + b.index.substr(0, half);
       },
       {kBase1, kResp1, kBase2}},
      {"a partial note record at the end", "00/00/00", [](Board& b) { b.notes += "000003 0000"; },
       {kBase1, kResp1, kBase2}},
      {"a response older than the date", "92/12/01", [](Board&) {}, {kBase1, kBase2}},
      {"a text file that ends early", "00/00/00", [](Board& b) { b.text.pop_back(); }, {kBase1, kResp1, base2Short}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b("pc.general", "001pcal");
    b.add(kBase1).add(kResp1).add(kBase2);
    c.spoil(b);
    writeStore({b});
    run(c.date);
    expectBoard(rebuilt(b, c.kept));
  }
}

TEST_F(ExpireRebuildTest, BoardWhoseFlushFailsKeepsItsFilesAndTheOthersAreWhole) {
  // Enough boards that some are flushed apart from the failing one.
  std::vector<Board> boards, done;
  for (int n = 1; n <= 30; ++n) {
    char file[8];
    std::snprintf(file, sizeof file, "%03dpcb", n);
    Board b(std::string("pc.") + file, file);
    b.add(kBase1).garbage("replaced").add(kResp1).add(kBase2);
    boards.push_back(b);
    done.push_back(rebuilt(b, {kBase1, kResp1, kBase2}));
  }
  const size_t failing = 25;
  writeStore(boards);
  FaultEnv env;
  env.failSync(boards[failing].file);

  run("00/00/00", env);

  // The board whose work files could not be flushed is as it was; each other board is as it
  // was or rebuilt (boards flushed together share their fate), never in between; no work
  // file is left. The next run rebuilds them all.
  expectBoard(boards[failing]);
  size_t rebuiltBoards = 0;
  for (size_t i = 0; i < boards.size(); ++i) {
    if (i == failing) continue;
    // The rebuild drops the replaced text, so the text file tells which it is.
    std::string text = dir_.read(path(boards[i].file + "r.kob"));
    const Board& expected = text == boards[i].text ? boards[i] : done[i];
    expectBoard(expected);
    if (&expected == &done[i]) ++rebuiltBoards;
  }
  EXPECT_GT(rebuiltBoards, 0u);
  run("00/00/00");
  for (const Board& b : done) expectBoard(b);
}

TEST_F(ExpireRebuildTest, BoardNamedAgainIsInPlaceBeforeItIsCopiedAgain) {
  Board b("pc.general", "001pcal");
  b.add(kBase1).garbage("replaced").add(kResp1).add(kBase2);
  Board c("pc.other", "002pcot");
  c.add(kBase2).garbage("dropped").add(kResp3);
  writeStore({b, c});
  // The catalogue names the first board again after the second: it is copied twice and
  // ends rebuilt, with no work file of either copy left.
  dir_.write(path("notefile.kob"), b.catalog() + c.catalog() + b.catalog());

  std::string out = run("00/00/00");

  expectBoard(rebuilt(b, {kBase1, kResp1, kBase2}));
  expectBoard(rebuilt(c, {kBase2, kResp3}));
  EXPECT_NE(out.find("pc.general :"), out.rfind("pc.general :")) << out;
}

TEST_F(ExpireRebuildTest, BoardWhoseCatalogueFileNameIsNotAGeneratedOneIsReportedAndSkipped) {
  Board good("pc.general", "001pcal");
  good.add(kBase1).add(kResp1);
  writeStore({good});
  dir_.makeDir("x");
  dir_.write("xi.kob", "outside");
  dir_.write(path("notefile.kob"), testing::catalogLine("pc.evil", "..\\..\\x") + good.catalog() +
                                       testing::catalogLine("pc.long", "a.b"));

  std::string out = run("92/11/10");

  EXPECT_FALSE(ok_);
  EXPECT_NE(errors_.find("pc.evil"), std::string::npos) << errors_;
  EXPECT_NE(errors_.find("pc.long"), std::string::npos) << errors_;
  EXPECT_EQ(dir_.read("xi.kob"), "outside");
  EXPECT_FALSE(dir_.exists("xi.tmp"));
  expectBoard(rebuilt(good, {kBase1, kResp1}));
}

TEST_F(ExpireRebuildTest, StrayWorkFilesWithoutCommitMarkNeverReplaceTheBoard) {
  Board b("pc.general", "001pcal");
  b.add(kBase1).garbage("replaced").add(kResp1).add(kBase2);
  writeStore({b});
  // Left by someone, or by a run cut short before its work files were complete: an empty
  // index work file and a note work file of another board's records.
  dir_.write(path("001pcali.tmp"), "");
  dir_.write(path("001pcaln.tmp"), rebuilt(b, {kBase2}).notes);

  EXPECT_TRUE(run(0, "00/00/00"));

  expectBoard(rebuilt(b, {kBase1, kResp1, kBase2}));
  EXPECT_FALSE(dir_.exists(path("001pcalc.tmp")));
}

// Every change of an expiry of two boards, cut by a kill and by a power loss: the same
// command run again leaves the store as one undisturbed run does.
TEST_F(ExpireRebuildTest, CrashAtEveryChangeThenTheSameRunGivesTheUndisturbedStore) {
  Board first("pc.first", "001pcfi");
  first.add(kBase1).garbage("replaced").add(kResp1).add(kBase2).add(kResp3);
  Board second("pc.second", "002pcse");
  second.add(kBase2).add(kResp3).again(kResp3);
  Board clean("pc.clean", "003pccl");
  clean.add(kBase2);
  const std::vector<Board> store{first, second, clean};
  const std::vector<Board> expected{rebuilt(first, {kBase1, kBase2, kResp3}), rebuilt(second, {kBase2, kResp3}), clean};

  const std::vector<Board> rebuiltOnly{rebuilt(first, {kBase1, kResp1, kBase2, kResp3}), rebuilt(second, {kBase2, kResp3}),
                                       clean};
  for (const auto& [date, result] : {std::pair{"92/12/01", &expected}, std::pair{"00/00/00", &rebuiltOnly}}) {
    writeStore(store);
    testing::CrashEnv counting;
    ASSERT_TRUE(run(0, date, counting));
    const long total = counting.changes();
    ASSERT_GT(total, 20);
    for (bool powerLoss : {false, true}) {
      for (long n = 0; n < total; ++n) {
        SCOPED_TRACE(std::string(date) + ": crash after change " + std::to_string(n) + (powerLoss ? ", power lost" : ""));
        writeStore(store);
        testing::CrashEnv env;
        env.crashAfter(n, powerLoss);
        (void)run(0, date, env);
        testing::CrashEnv undisturbed;
        EXPECT_TRUE(run(0, date, undisturbed));
        for (const Board& b : *result) expectBoard(b);
        EXPECT_FALSE(dir_.exists(path("001pcfic.tmp")));
      }
    }
  }
}

// A full disk or an I/O error at the n-th write or flush of an expiry: the run says so and
// ends with status 1, every board it could not finish is as it was, the others expired.
TEST_F(ExpireRebuildTest, FullDiskOrIoErrorAtAnyWriteOrFlushLeavesEachBoardWholeAndSaysSo) {
  Board first("pc.first", "001pcfi");
  first.add(kBase1).garbage("replaced").add(kResp1).add(kBase2).add(kResp3);
  Board second("pc.second", "002pcse");
  second.add(kBase2).add(kResp3).again(kResp3);
  const std::vector<Board> store{first, second};
  const Board firstDone = rebuilt(first, {kBase1, kBase2, kResp3}), secondDone = rebuilt(second, {kBase2, kResp3});
  writeStore(store);
  testing::CrashEnv counting;
  ASSERT_TRUE(run(0, "92/12/01", counting));
  struct Fault {
    testing::IoKind kind;
    long count;
    int code;
  };
  for (const Fault& f : {Fault{testing::IoKind::kWrite, counting.count(testing::IoKind::kWrite), ENOSPC},
                         Fault{testing::IoKind::kWrite, counting.count(testing::IoKind::kWrite), EIO},
                         Fault{testing::IoKind::kSync, counting.count(testing::IoKind::kSync), EIO}}) {
    for (long n = 1; n <= f.count; ++n) {
      SCOPED_TRACE(std::to_string(f.code) + " at operation " + std::to_string(n));
      writeStore(store);
      testing::CrashEnv env;
      env.failAt(f.kind, n, f.code, f.code == ENOSPC);
      EXPECT_FALSE(run(0, "92/12/01", env));
      EXPECT_NE(errors_.find("left as it was"), std::string::npos) << errors_;
      for (const auto& [old, done] : {std::pair{&first, &firstDone}, std::pair{&second, &secondDone}}) {
        std::string notes = dir_.read(path(old->file + "n.kob"));
        EXPECT_TRUE(notes == old->notes || notes == done->notes) << old->name;
        expectBoard(notes == old->notes ? *old : *done);
      }
    }
  }
}

// --- Killed while it works. ---

// Passes through to the host, but kills its own process (SIGKILL, as a power cut or `kill -9`
// would) at the n-th write into a work file, or just before the n-th rename.
class KillingEnv final : public testing::PassThroughEnv {
 public:
  KillingEnv(int killAtWrite, int killAtRename) : writesLeft_(killAtWrite), renamesLeft_(killAtRename) {}

  Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    Status s = base().openFile(path, mode, file);
    if (s.isOk() && path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0) {
      *file = std::make_unique<KillingFile>(std::move(*file), this);
    }
    return s;
  }
  Status renameFile(const std::string& from, const std::string& to) override {
    if (renamesLeft_ > 0 && --renamesLeft_ == 0) ::raise(SIGKILL);
    return base().renameFile(from, to);
  }

  void wrote() {
    ++writes_;
    if (writesLeft_ > 0 && --writesLeft_ == 0) ::raise(SIGKILL);
  }
  int writes() const { return writes_; }

 private:
  class KillingFile final : public testing::PassThroughFile {
   public:
    KillingFile(std::unique_ptr<File> f, KillingEnv* env) : PassThroughFile(std::move(f)), env_(env) {}
    Status writeAt(uint64_t o, const void* b, size_t n) override {
      env_->wrote();
      return inner().writeAt(o, b, n);
    }

   private:
    KillingEnv* env_;
  };

  int writesLeft_;
  int renamesLeft_;
  int writes_ = 0;
};

TEST_F(ExpireRebuildTest, KilledRebuildLosesNoBoardAndTheNextRunCompletesIt) {
  // Texts larger than the writers' buffers, so that every work file takes several writes.
  std::string big(100000, 'x');
  Article a{1, 0, "92/11/01", "abc00001", big + "a\r\n"};
  Article r{1, 1, "92/12/01", "abc00002", big + "r\r\n"};
  Board first("pc.first", "001pcfi");
  first.add(a).garbage(big).add(r);
  Board second("pc.second", "002pcse");
  second.add(a).garbage(big).add(r).add({2, 0, "92/12/02", "abc00003", big + "b\r\n"});
  Board firstDone = rebuilt(first, {a, r});
  Board secondDone = rebuilt(second, {a, r, {2, 0, "92/12/02", "abc00003", big + "b\r\n"}});
  const std::pair<const Board*, const Board*> firstPair{&first, &firstDone}, secondPair{&second, &secondDone};

  // Every write into a work file of a whole run, and every rename, is a point to kill at.
  writeStore({first, second});
  int writes = 0;
  {
    KillingEnv counting(0, 0);
    CapturedConsole quiet;
    expireAndRebuild(counting, config_, "00/00/00");
    writes = counting.writes();
  }
  ASSERT_GE(writes, 6);
  struct Point {
    int write, rename;
  };
  std::vector<Point> points;
  for (int w = 1; w <= writes; ++w) points.push_back({w, 0});
  for (int r = 1; r <= 6; ++r) points.push_back({0, r});
  for (const Point& p : points) {
    SCOPED_TRACE("kill at write " + std::to_string(p.write) + ", rename " + std::to_string(p.rename));
    writeStore({first, second});
    ::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillingEnv env(p.write, p.rename);
      CapturedConsole quiet;
      expireAndRebuild(env, config_, "00/00/00");
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // Each board is as it was, or rebuilt, or between its renames (index, note, text) with
    // the rest of its new files complete beside it; nothing else.
    for (const auto* pair : {&firstPair, &secondPair}) {
      const Board& old = *pair->first;
      const Board& done = *pair->second;
      std::string i = dir_.read(path(old.file + "i.kob"));
      std::string n = dir_.read(path(old.file + "n.kob"));
      std::string t = dir_.read(path(old.file + "r.kob"));
      bool untouched = i == old.index && n == old.notes && t == old.text;
      bool afterIndex = i == done.index && n == old.notes && t == old.text &&
                        dir_.read(path(old.file + "n.tmp")) == done.notes &&
                        dir_.read(path(old.file + "r.tmp")) == done.text;
      bool afterNote = i == done.index && n == done.notes && t == old.text &&
                       dir_.read(path(old.file + "r.tmp")) == done.text;
      bool finished = i == done.index && n == done.notes && t == done.text;
      EXPECT_TRUE(untouched || afterIndex || afterNote || finished) << old.name;
      if (p.write > 0) {
        EXPECT_TRUE(untouched || finished) << old.name;
      }
    }

    run("00/00/00");
    expectBoard(firstDone);
    expectBoard(secondDone);
  }
}

}  // namespace
}  // namespace kobs
