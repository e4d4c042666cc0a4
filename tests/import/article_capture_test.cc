// Article capture end to end: logs of basenote and response displays imported into a
// scratch store, the store's files compared byte for byte with records built from their
// layouts.
#include "import/article_capture.h"

#include <gtest/gtest.h>

#include <memory>

#include "import/import_fixture.h"
#include "import/log_source.h"
#include "support/fault_env.h"
#include "text/sjis.h"
#include "users/seq_file.h"

namespace kobs::testing {
namespace {

class ArticleCaptureTest : public ImportTest {
 protected:
  // Where the log stands once captureArticle has read the article at its start, into the
  // store as it is.
  uint64_t positionBehindArticle(const std::string& log, int32_t* stored) {
    dir.write("one.log", log);
    NoteStore store(env, config);
    store.openCatalog();
    ArticleCapture capture(store, env, config);
    std::unique_ptr<File> file;
    EXPECT_TRUE(env.openFile(dir.file("one.log"), OpenMode::kRead, &file).isOk());
    LineSource source(file.get());
    std::string header;
    EXPECT_TRUE(source.read(&header));
    trimLine(header);
    int32_t basenotes = 0, responses = 0;
    capture.captureArticle(header, source, &basenotes, &responses);
    capture.finishLog();
    *stored = basenotes + responses;
    return source.position();
  }
};

TEST_F(ArticleCaptureTest, StoresBothHeaderFormsWithClosingTemplate) {
  config.closingTemplate = "-- $N/$R $A$C";
  Screen base;
  base.number = 12;
  base.title = "Hello world";
  base.handle = kHandleTaro;
  base.text = {"First line", "Second line"};
  base.sized();  // 11 + 12 = 23 bytes counted with one-byte line ends
  Screen resp = base;
  resp.blankLed = false;
  resp.response = 1;
  resp.clock = "12:05am";
  resp.date = "03/08/95";
  resp.author = "xyz98765";
  resp.handle = kHandleHanako;
  resp.text = {"A response"};
  resp.sized();  // plain form: the "Bytes:" value + 2 covers line and CR LF
  Screen other = base;
  other.boardTitle = "Misc talk";
  other.board = "chat";  // no '.' in the name
  other.number = 1;
  other.text = {"x"};
  other.sized();

  std::string out = importLog(base.render() + resp.render() + other.render() + "MENU>>\r\n");
  EXPECT_EQ(summary(out), "2 basenotes & 1 response included.\n");

  EXPECT_EQ(catalog(), catalogRec("pc.chat", "Chat board", "001pcch", ' ') +
                           catalogRec("chat", "Misc talk", "002ch", ' '));
  std::string text0 = base.stored() + "-- 12/BN abc12345\r\n";
  std::string text1 = resp.stored() + "-- 12/1 xyz98765\r\n";
  EXPECT_EQ(store("001pcchr.kob"), text0 + text1);
  // The title is the text behind "Title:", its leading blank included.
  EXPECT_EQ(store("001pcchi.kob"), indexRec(false, 12, ' ', "95/03/07", "abc12345", 1, " Hello world"));
  EXPECT_EQ(store("001pcchn.kob"),
            noteRec(false, 12, 0, "95/03/07", "22:23", "abc12345", kHandleTaro, text0.size(), 0) +
                noteRec(false, 12, 1, "95/03/08", "00:05", "xyz98765", kHandleHanako, text1.size(), text0.size()));
  EXPECT_EQ(store("002chr.kob"), "x\r\n-- 1/BN abc12345\r\n");
}

// A board name holding a tab is stored with '_' in its place, and so is every later use of
// the name: articles met one after the other on that board all name it so.
TEST_F(ArticleCaptureTest, ArticlesInARowOnABoardNamedWithATabAllNameItWithAnUnderscore) {
  config.closingTemplate = "-- $B$C";
  Screen first;
  first.board = "pc\tchat";
  first.text = {"one"};
  first.sized();
  Screen second = first;
  second.number = 2;
  second.text = {"two"};
  second.sized();
  Screen third = second;
  third.number = 3;

  EXPECT_EQ(summary(importLog(first.render() + second.render() + third.render())), "3 basenotes included.\n");
  EXPECT_EQ(catalog(), catalogRec("pc_chat", "Chat board", "001pc", ' '));  // no '.' in the name
  EXPECT_EQ(store("001pcr.kob"), "one\r\n-- pc_chat\r\ntwo\r\n-- pc_chat\r\ntwo\r\n-- pc_chat\r\n");
}

// The fields of each article are its own, whatever the lengths of the one before.
TEST_F(ArticleCaptureTest, ArticlesInARowKeepTheirOwnFieldsOfEveryLength) {
  struct Fields {
    const char* author;
    const char* handle;
    const char* clock;
    const char* time;
  } rows[] = {
      {"abcdefgh", "Taro", "10:23pm", "22:23"},
      {"ab", "x", "9:05am", "09:05"},
      {"abcdefghijk", "a long handle name", "12:00am", "00:00"},
      {"abc", "", "1:01pm", "13:01"},
  };
  std::string log, notes;
  int64_t offset = 0;
  for (size_t k = 0; k < std::size(rows); ++k) {
    Screen s;
    s.number = static_cast<long>(k + 1);
    s.author = rows[k].author;
    s.handle = rows[k].handle;
    s.clock = rows[k].clock;
    s.text = {"t"};
    s.sized();
    log += s.render();
    // The author is cut to its eight columns, as the record holds it.
    notes += noteRec(false, s.number, 0, "95/03/07", rows[k].time, std::string(rows[k].author).substr(0, 8),
                     rows[k].handle, 3, offset);
    offset += 3;
  }
  EXPECT_EQ(summary(importLog(log)), "4 basenotes included.\n");
  EXPECT_EQ(store("001pcchn.kob"), notes);
}

TEST_F(ArticleCaptureTest, ImportingTheSameLogTwiceStoresNothingNew) {
  Screen b;
  b.number = 3;
  b.text = {"base"};
  b.sized();
  Screen r1 = b;
  r1.response = 1;
  r1.author = "longauthor123";  // longer than the 8 columns of an ordinary board
  r1.text = {"one", kPrompt, "two"};
  r1.sized();
  Screen r2 = r1;
  r2.blankLed = false;
  r2.response = 2;
  r2.clock = "11:00pm";
  r2.text = {"three"};
  r2.sized();
  std::string log = b.render() + r1.render() + r2.render();

  std::string first = importLog(log);
  EXPECT_EQ(summary(first), "1 basenote & 2 responses included.\n");
  std::string files[] = {catalog(), store("001pcchi.kob"), store("001pcchn.kob"), store("001pcchr.kob")};
  // Articles met again are not even written again as they stand: the second import gets
  // no byte onto the disk.
  FaultEnv full;
  full.setWriteBudget(0);
  EXPECT_EQ(summary(importLogsWith(full, {log})), "No message include.\n");
  EXPECT_TRUE(lastRunOk) << errors;
  EXPECT_EQ(catalog(), files[0]);
  EXPECT_EQ(store("001pcchi.kob"), files[1]);
  EXPECT_EQ(store("001pcchn.kob"), files[2]);
  EXPECT_EQ(store("001pcchr.kob"), files[3]);
}

// A board's records that cannot be read are not taken for records that are not there: the
// second import of the same log fails, instead of storing every article again.
// An article is known again by its author, date and time as its stored record reads them
// back: an author with a control byte, one cut inside a double-byte character or at its
// columns, and one ending in a lone lead byte are each met again, not stored twice.
TEST_F(ArticleCaptureTest, AuthorsThatReadBackOtherwiseAreKnownAgain) {
  std::string log;
  const char* authors[] = {"ab\x01" "cd", "abc\x82", "abcdefg\x82\xA0", "abcdefghijk", "\x1B" "xy"};
  long number = 1;
  for (const char* author : authors) {
    Screen b;
    b.number = number++;
    b.author = author;
    b.text = {"base"};
    b.sized();
    Screen r = b;
    r.response = 1;
    r.text = {"response"};
    r.sized();
    log += b.render() + r.render();
  }
  EXPECT_EQ(summary(importLog(log)), "5 basenotes & 5 responses included.\n");
  const std::string notes = store("001pcchn.kob"), text = store("001pcchr.kob");
  EXPECT_EQ(summary(importLog(log)), "No message include.\n");
  EXPECT_EQ(store("001pcchn.kob"), notes);
  EXPECT_EQ(store("001pcchr.kob"), text);
}

TEST_F(ArticleCaptureTest, RecordsThatCannotBeReadFailTheImportInsteadOfBeingStoredAgain) {
  Screen b;
  b.number = 3;
  b.text = {"base"};
  b.sized();
  Screen r1 = b;
  r1.response = 1;
  r1.text = {"one"};
  r1.sized();
  const std::string log = b.render() + r1.render();
  importLog(log);
  const std::string files[] = {store("001pcchi.kob"), store("001pcchn.kob"), store("001pcchr.kob")};
  for (const char* unreadable : {"001pcchi.kob", "001pcchn.kob"}) {
    SCOPED_TRACE(unreadable);
    FaultEnv faults;
    faults.failReadsFrom(unreadable, 0);
    importLogsWith(faults, {log});
    EXPECT_FALSE(lastRunOk);
    EXPECT_EQ(store("001pcchi.kob"), files[0]);
    EXPECT_EQ(store("001pcchn.kob"), files[1]);
    EXPECT_EQ(store("001pcchr.kob"), files[2]);
  }
}

// The import keeps a board open while it reads others, and closes (and sorts) the ones left
// longest ago once it holds too many; coming back to a board within the same log, kept open
// or opened again, it must still know what it stored there (wherever the sort moved it), or
// it would store those articles twice.
class BoardMetAgainTest : public ArticleCaptureTest, public ::testing::WithParamInterface<int> {};

TEST_P(BoardMetAgainTest, KnowsWhatTheLogStoredThere) {
  const int others = GetParam();
  Screen a1;
  a1.text = {"a one"};
  a1.sized();
  Screen a2 = a1;
  a2.number = 2;
  a2.text = {"a two"};
  a2.sized();
  Screen a1r = a1;
  a1r.response = 1;
  a1r.text = {"re a one"};
  a1r.sized();
  Screen a2r = a2;
  a2r.response = 1;
  a2r.text = {"re a two"};
  a2r.sized();
  Screen other = a1;
  other.boardTitle = "Misc talk";
  other.text = {"other"};
  other.sized();
  std::string log = a1.render() + a2.render() + a1r.render();  // a1r behind a2: sorted at close
  for (int i = 0; i < others; ++i) {
    other.board = "pc.x" + std::to_string(i);
    log += other.render();
  }
  log += a2.render() + a1r.render() + a2r.render() + a1.render();

  EXPECT_EQ(summary(importLog(log)), std::to_string(2 + others) + " basenotes & 2 responses included.\n");
  EXPECT_EQ(store("001pcchr.kob"), a1.stored() + a2.stored() + a1r.stored() + a2r.stored());
  EXPECT_EQ(store("001pcchi.kob"), indexRec(false, 1, ' ', "95/03/07", "abc12345", 1, " Hello") +
                                       indexRec(false, 2, ' ', "95/03/07", "abc12345", 1, " Hello"));
  const long s1 = static_cast<long>(a1.stored().size()), s2 = static_cast<long>(a2.stored().size());
  const long s1r = static_cast<long>(a1r.stored().size()), s2r = static_cast<long>(a2r.stored().size());
  EXPECT_EQ(store("001pcchn.kob"), noteRec(false, 1, 0, "95/03/07", "22:23", "abc12345", "Taro", s1, 0) +
                                       noteRec(false, 1, 1, "95/03/07", "22:23", "abc12345", "Taro", s1r, s1 + s2) +
                                       noteRec(false, 2, 0, "95/03/07", "22:23", "abc12345", "Taro", s2, s1) +
                                       noteRec(false, 2, 1, "95/03/07", "22:23", "abc12345", "Taro", s2r,
                                               s1 + s2 + s1r));
  EXPECT_EQ(store("002pcx0r.kob"), other.stored());
}

// One board between (the board stays open) and more than are kept open (closed on the way).
INSTANTIATE_TEST_SUITE_P(KeptOrClosed, BoardMetAgainTest, ::testing::Values(1, 80));

// Files under a name that no catalogue record names (a record lost with the machine before
// it reached the disk) are left as they are: a new board takes the next free number.
TEST_F(ArticleCaptureTest, ANewBoardNeverTakesUpFilesThatNoCatalogueRecordNames) {
  const std::string stale = noteRec(false, 7, 0, "95/01/01", "10:00", "zzz00000", "Old", 4, 0);
  dir.write("log/001pcchn.kob", stale);
  dir.write("log/001pcchr.kob", "old\n");
  Screen s;
  s.text = {"new"};
  s.sized();
  EXPECT_EQ(summary(importLog(s.render())), "1 basenote included.\n");
  EXPECT_EQ(catalog(), catalogRec("pc.chat", "Chat board", "002pcch", ' '));
  EXPECT_EQ(store("002pcchr.kob"), s.stored());
  EXPECT_EQ(store("001pcchn.kob"), stale);
  EXPECT_EQ(store("001pcchr.kob"), "old\n");
}

TEST_F(ArticleCaptureTest, BoardNameCutInsideADoubleByteCharacterSelectsTheSameBoardAgain) {
  Screen s;
  s.board = std::string(34, 'n') + "\x82\xA0" + "x";  // the cut at 35 splits the character
  s.boardTitle = std::string(34, 't') + " tail";      // the cut at 35 ends in a blank
  s.text = {"t"};
  s.sized();
  importLog(s.render());
  Screen again = s;
  again.number = 2;
  importLog(again.render());
  EXPECT_EQ(catalog(), catalogRec(std::string(34, 'n'), std::string(34, 't'), "001nn", ' '));
  EXPECT_EQ(store("001nnn.kob").size(), 2 * 82u);
}

TEST_F(ArticleCaptureTest, RefreshesTitleAndFlagAndRaisesTheCountOnly) {
  Screen b;
  b.number = 5;
  b.title = "Old";
  b.text = {"base"};
  b.sized();
  Screen r = b;
  r.response = 4;
  r.author = "other123";
  r.text = {"resp"};
  r.sized();
  importLog(b.render() + r.render());
  EXPECT_EQ(store("001pcchi.kob"), indexRec(false, 5, ' ', "95/03/07", "abc12345", 4, " Old"));

  // Seen again later: new title, closed; a lower count on an earlier response's screen.
  Screen b2 = b;
  b2.title = "New";
  b2.statusExtra = "Closed";
  Screen r2 = r;
  r2.response = 2;
  r2.clock = "1:00am";
  r2.text = {"two"};
  r2.sized();
  EXPECT_EQ(summary(importLog(b2.render() + r2.render())), "1 response included.\n");
  EXPECT_EQ(store("001pcchi.kob"), indexRec(false, 5, '%', "95/03/07", "abc12345", 4, " New"));
}

TEST_F(ArticleCaptureTest, ResponseBeforeItsBasenoteIsStoredAndFoundAgain) {
  Screen r;
  r.number = 7;
  r.response = 1;
  r.author = "resp1234";
  r.text = {"response first"};
  r.sized();
  Screen b;
  b.number = 7;
  b.clock = "9:00am";
  b.text = {"basenote later"};
  b.sized();
  std::string out = importLog(r.render() + b.render());
  EXPECT_EQ(summary(out), "1 basenote & 1 response included.\n");
  // The basenote's count is raised only by responses met after it.
  EXPECT_EQ(store("001pcchi.kob"), indexRec(false, 7, ' ', "95/03/07", "abc12345", 0, " Hello"));
  std::string notes = store("001pcchn.kob");
  ASSERT_EQ(notes.size(), 2 * 82u);
  EXPECT_EQ(notes.substr(0, 14), "000007 000000 ");
  EXPECT_EQ(notes.substr(82, 14), "000007 000001 ");

  // A later log with only the response (the user read just the responses) adds nothing.
  std::string before = store("001pcchn.kob") + store("001pcchr.kob");
  EXPECT_EQ(summary(importLog(r.render())), "No message include.\n");
  EXPECT_EQ(store("001pcchn.kob") + store("001pcchr.kob"), before);
}

TEST_F(ArticleCaptureTest, ReusedNumberMovesBasenoteResponsesAndReadMarksToArchive) {
  addUsers({"abcd1234"});
  Screen b;
  b.number = 9;
  b.author = "aaa11111";
  b.date = "01/01/95";
  b.text = {"old basenote"};
  b.sized();
  Screen r = b;
  r.response = 1;
  r.text = {"old response"};
  r.sized();
  importLog(b.render() + r.render());
  {
    SeqFile marks(env);
    marks.setFilename(seqStem("abcd1234") + ".seq");
    ASSERT_EQ(marks.open(), 1);
    marks.setBoard("pc.chat");
    marks.setMark(9, 1);
  }

  Screen fresh = b;
  fresh.author = "bbb22222";
  fresh.date = "02/02/95";
  fresh.text = {"new basenote"};
  fresh.sized();
  Screen third = fresh;
  third.author = "ccc33333";
  third.date = "03/03/95";
  importLog(fresh.render());
  EXPECT_EQ(summary(importLog(third.render())), "1 basenote included.\n");

  std::string t1 = b.stored(), t2 = r.stored(), t3 = fresh.stored();
  EXPECT_EQ(store("001pcchi.kob"), indexRec(false, 9, ' ', "95/03/03", "ccc33333", 0, " Hello") +
                                       indexRec(false, 10001, ' ', "95/01/01", "aaa11111", 1, " Hello") +
                                       indexRec(false, 10002, ' ', "95/02/02", "bbb22222", 0, " Hello"));
  long o2 = t1.size(), o3 = o2 + t2.size(), o4 = o3 + t3.size();
  EXPECT_EQ(store("001pcchn.kob"),
            noteRec(false, 9, 0, "95/03/03", "22:23", "ccc33333", "Taro", t3.size(), o4) +
                noteRec(false, 10001, 0, "95/01/01", "22:23", "aaa11111", "Taro", t1.size(), 0) +
                noteRec(false, 10001, 1, "95/01/01", "22:23", "aaa11111", "Taro", t2.size(), o2) +
                noteRec(false, 10002, 0, "95/02/02", "22:23", "bbb22222", "Taro", t3.size(), o3));

  SeqFile marks(env);
  marks.setFilename(seqStem("abcd1234") + ".seq");
  ASSERT_EQ(marks.open(), 1);
  marks.setBoard("pc.chat");
  EXPECT_EQ(marks.getMark(10001), 1);
  EXPECT_EQ(marks.getMark(9), 0);
}

TEST_F(ArticleCaptureTest, MaximumSizeEndsTextAndLeavesTheRestToTheDriver) {
  config.maxArticleBytes = 1000;
  Screen big;
  big.number = 1;
  for (int i = 0; i < 50; ++i) big.text.push_back(std::string(99, 'a' + i % 26));  // 100 bytes counted each
  big.bytes = 5000;
  Screen next;
  next.number = 2;
  next.text = {"second"};
  next.sized();
  // The header of the second article stands inside the first one's announced text.
  std::string log = big.render();
  size_t at = 0;
  for (int i = 0; i < 11; ++i) at = log.find("\r\n", at) + 2;  // behind 4 header lines and 7 text lines
  for (int i = 0; i < 4; ++i) at = log.find("\r\n", at) + 2;
  log.insert(at, next.render());
  EXPECT_EQ(summary(importLog(log)), "2 basenotes included.\n");
  std::string text = store("001pcchr.kob");
  // Eleven lines take the count above 1000 (11 x 100), the last of them included.
  std::string expected;
  for (int i = 0; i < 11; ++i) expected += big.text[i] + "\r\n";
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  EXPECT_EQ(text.substr(expected.size()), "second\r\n");
}

// A mail stored into several mailboxes is taken from its scratch file's text once
// (gatherText) and each takes the bytes held: those must be what reading the text line by
// line stores, on every kind of text and every way its size or the most bytes stored may
// end it. A text with a zero byte is left to the line reading.
TEST_F(ArticleCaptureTest, AHeldTextStoresWhatReadingItLineByLineStores) {
  const std::string line254(254, 'x'), line255(255, 'w'), line300(300, 'y');
  struct Case {
    std::string text;
    int64_t size;
    int64_t maximum;
  } cases[] = {
      {"one\r\ntwo\r\n", 8, 0},
      {"one\r\ntwo\r\n", 4, 0},                                   // the size ends it after a line
      {"one\r\ntwo\r\nthree\r\n", 5, 0},                          // ... inside one
      {"one\r\ntwo\r\n", 100, 0},                                 // the text ends first
      {"one\r\n", 0, 0},                                            // nothing announced
      {"", 10, 0},                                                   // nothing there
      {"a\r\n" + kPrompt + "\r\nb\r\n", 4, 0},                      // a prompt, not counted
      {kPrompt + "\r\n" + kPrompt + "x\r\n", 10, 0},                 // only prompts
      {line254 + "\r\nend\r\n", 259, 0},                            // a piece ends before its LF
      {line300 + "\r\n" + line300 + "\r\nz\r\n", 603, 0},           // lines longer than a read
      {line300 + "\r\n" + line300 + "\r\n", 200, 0},                 // size ends inside a piece
      {"0123456789\r\nabcdefghij\r\nrest\r\n", 1000, 12},          // the most bytes stored
      {"0123456789\r\nabcdefghij\r\nrest\r\n", 1000, 10},          // ... passed by one
      {line300 + "\r\nnext\r\n", 1000, 100},
      {"a\x1B$B\x30\x21\x1B(B\r\n\x01\x02\tx \r\n", 30, 0},       // escapes, control bytes
      {"cr\ronly\rends\r", 20, 0},                                 // no LF at all
      {"no end", 3, 0},
      {"\n\n\n\r\n", 4, 0},
      {line255 + kPrompt + "\r\nafter\r\n", 300, 0},                 // a prompt behind a full piece
      {line255 + "\r\n", 256, 0},
      {"one\r\n" + kPrompt + "\r\ntwo\r\n" + kPrompt + "\r\nthree\r\n", 9, 0},
      {"a\r\n" + kPrompt + "\r\n" + line300 + "\r\n", 1000, 50},
      {line255, 300, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << n);
    config.maxArticleBytes = c.maximum;
    const std::string name = "text" + std::to_string(n) + ".txt", logDir = "log" + std::to_string(n++);
    dir.write(name, c.text);
    dir.makeDir(logDir);  // a store of its own for every case
    config.logDir = dir.path() + "/" + logDir + "\\";
    std::string read[2];
    for (bool held : {false, true}) {
      {
        NoteStore store(env, config);
        store.openCatalog();
        ArticleCapture capture(store, env, config);
        store.pendingCatalog.boardName = held ? "held.text" : "read.text";
        store.pendingCatalog.boardTitle = "Texts";
        store.pendingCatalog.kind = ' ';
        ASSERT_EQ(capture.selectBoard(), 1);
        store.pendingBasenote.number = 1;
        store.pendingBasenote.author = store.pendingArticle.author = "abc12345";
        store.pendingBasenote.date = store.pendingArticle.date = "95/03/07";
        store.pendingArticle.time = "22:23";
        store.pendingArticle.basenote = 1;
        store.pendingArticle.size = c.size;
        std::unique_ptr<File> file;
        ASSERT_TRUE(env.openFile(dir.file(name), OpenMode::kRead, &file).isOk());
        LineSource source(file.get());
        HeldText text;
        if (held) {
          ASSERT_TRUE(capture.gatherText(c.text, c.size, true, &text));
        }
        int32_t basenotes = 0, responses = 0;
        capture.addArticle(source, &basenotes, &responses, true, held ? &text : nullptr);
        EXPECT_EQ(basenotes, 1);
        capture.finishLog();
      }
      const std::string file = logDir + (held ? "/002hete" : "/001rete");
      for (const char* kind : {"r", "n", "i"}) {
        ASSERT_TRUE(dir.exists(file + kind + ".kob"));
        read[held] += dir.read(file + kind + ".kob") + "|";
      }
    }
    EXPECT_EQ(read[1], read[0]);
  }
  HeldText text;
  NoteStore store(env, config);
  ArticleCapture capture(store, env, config);
  EXPECT_FALSE(capture.gatherText(std::string("a\r\nb\0c\r\n", 8), 8, true, &text));
}

TEST_F(ArticleCaptureTest, BlankLedSizeCountsOneByteLineEnds) {
  Screen s;
  s.text = {"0123456789", "abcdefghij", "ABCDEFGHIJ"};
  s.bytes = 33;  // three lines of 12 bytes read, 11 counted each
  Screen next;
  next.number = 2;
  next.text = {"n"};
  next.sized();
  EXPECT_EQ(summary(importLog(s.render() + next.render())), "2 basenotes included.\n");
  EXPECT_EQ(store("001pcchr.kob"), s.stored() + "n\r\n");
}

// A line longer than one read of the log comes in pieces; the size still counts its line
// end once, so the article ends where the service said and the next one is stored too.
TEST_F(ArticleCaptureTest, LineLongerThanOneReadCountsItsLineEndOnce) {
  Screen s;
  s.text = {std::string(600, 'x'), "end"};
  s.sized();
  Screen next;
  next.number = 2;
  next.text = {"n"};
  next.sized();
  EXPECT_EQ(summary(importLog(s.render() + next.render())), "2 basenotes included.\n");
  EXPECT_EQ(store("001pcchr.kob"), s.stored() + next.stored());
}

TEST_F(ArticleCaptureTest, MalformedScreensStoreNothingAndTheImportGoesOn) {
  Screen good;
  good.number = 4;
  good.text = {"kept"};
  good.sized();
  Screen tooLarge = good;
  tooLarge.number = 1234567;  // does not fit the six columns of a record
  Screen noHandle = good;
  noHandle.number = 5;
  std::string badBytes = noHandle.render();
  badBytes.replace(badBytes.find(" (Taro)"), 7, "");
  std::string log = " Note 0 title (pc.chat)\r\n" + tooLarge.render() + badBytes + good.render() +
                    logLines({" Note 6  cut (pc.chat)", "[ BASENOTE ]"});  // the log ends in the header
  EXPECT_EQ(summary(importLog(log)), "1 basenote included.\n");
  EXPECT_EQ(store("001pcchi.kob"), indexRec(false, 4, ' ', "95/03/07", "abc12345", 0, " Hello"));
  EXPECT_EQ(store("001pcchr.kob"), "kept\r\n");
}

// The service's continue prompt is no part of an article: storing it and skipping it (the
// article is already stored) read exactly the same log lines, and the prompt is neither
// stored nor counted.
TEST_F(ArticleCaptureTest, StoringAndSkippingAnArticleConsumeTheSameLines) {
  struct Case {
    const char* what;
    std::vector<std::string> text;
    bool blankLed;
    int64_t maximum;
  } cases[] = {
      {"prompt inside", {"one", kPrompt, "two"}, true, 0},
      {"prompt with the answer typed", {"one", kPrompt + "y", "two", "three"}, true, 0},
      {"prompts first and last", {kPrompt, "one", kPrompt, "two"}, true, 0},
      {"plain form", {"one", kPrompt, "two"}, false, 0},
      {"cut by the maximum size", {std::string(60, 'a'), kPrompt, std::string(60, 'b'), "c"}, true, 100},
  };
  for (const Case& c : cases) {
    TempDir fresh;
    for (const char* d : {"log", "usr", "tmp"}) fresh.makeDir(d);
    config.logDir = fresh.path() + "/log\\";
    config.maxArticleBytes = c.maximum;
    Screen s;
    s.blankLed = c.blankLed;
    s.text = c.text;
    s.sized();
    const std::string log = s.render() + logLines({"behind the article", "and more"});
    int32_t storedFirst = 0, storedAgain = 0;
    uint64_t stored = positionBehindArticle(log, &storedFirst);
    uint64_t skipped = positionBehindArticle(log, &storedAgain);
    EXPECT_EQ(storedFirst, 1) << c.what;
    EXPECT_EQ(storedAgain, 0) << c.what;
    EXPECT_EQ(stored, skipped) << c.what;
    if (c.maximum == 0) {
      EXPECT_EQ(stored, s.render().size()) << c.what;
      EXPECT_EQ(fresh.read("log/001pcchr.kob"), s.stored()) << c.what;
    }
  }
}

// A log whose stored article held a prompt, imported again with a new article behind it:
// the new article's header is not swallowed.
TEST_F(ArticleCaptureTest, ReimportOfAnArticleWithAPromptLosesTheNextArticleNot) {
  Screen s;
  s.text = {"one", kPrompt, "two"};
  s.sized();
  Screen next;
  next.number = 2;
  next.text = {"n"};
  next.sized();
  EXPECT_EQ(summary(importLog(s.render())), "1 basenote included.\n");
  EXPECT_EQ(summary(importLog(s.render() + next.render())), "1 basenote included.\n");
  EXPECT_EQ(store("001pcchr.kob"), "one\r\ntwo\r\nn\r\n");
}

// Enough articles on one board that the second import searches the sorted records from
// memory: it must find exactly what the store's searches find.
TEST_F(ArticleCaptureTest, SecondImportOfALargeBoardStoresNothingNew) {
  std::string log;
  for (int n = 1; n <= 120; ++n) {
    for (int r = 0; r <= n % 4; ++r) {
      Screen s;
      s.number = n;
      s.response = r;
      s.author = "user" + std::to_string(1000 + n);
      s.text = {"text of " + std::to_string(n) + "/" + std::to_string(r)};
      s.sized();
      log += s.render();
    }
  }
  importLog(log);
  std::string files = store("001pcchi.kob") + store("001pcchn.kob") + store("001pcchr.kob");
  EXPECT_EQ(summary(importLog(log)), "No message include.\n");
  EXPECT_EQ(store("001pcchi.kob") + store("001pcchn.kob") + store("001pcchr.kob"), files);
  // A new response among them is still added, in its place.
  Screen extra;
  extra.number = 60;
  extra.response = 7;
  extra.text = {"late"};
  extra.sized();
  EXPECT_EQ(summary(importLog(log + extra.render())), "1 response included.\n");
  std::string notes = store("001pcchn.kob");
  EXPECT_NE(notes.find("000060 000007 "), std::string::npos);
}


// A kill can leave a note record on disk whose text was still in the write buffer: the
// next import stores that article again instead of taking the record for it.
TEST_F(ArticleCaptureTest, ArticleWhoseTextWasCutOffIsStoredAgain) {
  Screen b;
  b.text = {"basenote text"};
  b.sized();
  Screen r = b;
  r.response = 1;
  r.text = {"response text"};
  r.sized();
  importLog(b.render() + r.render());
  std::string text = store("001pcchr.kob");
  ASSERT_EQ(text, b.stored() + r.stored());
  dir.write("log/001pcchr.kob", text.substr(0, text.size() - 5));  // the response's text cut

  EXPECT_EQ(summary(importLog(b.render() + r.render())), "1 response included.\n");
  long cut = static_cast<long>(text.size()) - 5;
  EXPECT_EQ(store("001pcchr.kob"), text.substr(0, cut) + r.stored());
  EXPECT_EQ(store("001pcchn.kob").substr(82),
            noteRec(false, 1, 1, "95/03/07", "22:23", "abc12345", "Taro", r.stored().size(), cut));
}


// A reused number met after the sorted records have been read into memory: the move
// shrinks the sorted parts, and every later lookup must still find what is stored.
TEST_F(ArticleCaptureTest, ReusedNumberAmongManySortedRecords) {
  auto screen = [](int n, int r, const std::string& author) {
    Screen s;
    s.number = n;
    s.response = r;
    s.author = author;
    s.text = {"text " + std::to_string(n) + "/" + std::to_string(r)};
    s.sized();
    return s.render();
  };
  std::string first;
  for (int n = 1; n <= 100; ++n) first += screen(n, 0, "old00001") + screen(n, 1, "resp0001");
  importLog(first);
  ASSERT_EQ(store("001pcchn.kob").size(), 200 * 82u);

  Screen reused;
  reused.number = 50;
  reused.author = "new00001";
  reused.date = "12/31/96";
  reused.text = {"a new basenote 50"};
  reused.sized();
  std::string second = first + reused.render();  // every earlier article a duplicate
  for (int n = 40; n <= 60; ++n) second += screen(n, 1, "resp0001");  // 50/1 is new now
  std::string out = importLog(second);
  EXPECT_EQ(summary(out), "1 basenote & 1 response included.\n");

  std::string index = store("001pcchi.kob");
  ASSERT_EQ(index.size(), 101 * 107u);
  EXPECT_EQ(index.substr(49 * 107, 32), indexRec(false, 50, ' ', "96/12/31", "new00001", 1, "").substr(0, 32));
  EXPECT_EQ(index.substr(100 * 107, 32), indexRec(false, 10001, ' ', "95/03/07", "old00001", 1, "").substr(0, 32));
  std::string notes = store("001pcchn.kob");
  ASSERT_EQ(notes.size(), 202 * 82u);
  EXPECT_EQ(notes.substr(98 * 82, 14), "000050 000000 ");
  EXPECT_EQ(notes.substr(99 * 82, 14), "000050 000001 ");
  EXPECT_EQ(notes.substr(200 * 82, 14), "010001 000000 ");
  EXPECT_EQ(notes.substr(201 * 82, 14), "010001 000001 ");
}

}  // namespace
}  // namespace kobs::testing
