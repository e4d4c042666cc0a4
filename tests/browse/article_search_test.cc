// Searching a board: the order of the fields tested and their messages, both directions,
// titles of basenotes only, articles that cannot be shown, a key press that ends a long
// search, and what counts as a key press.
#include "browse/article_search.h"

#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "console/console.h"

namespace kobs {
namespace {

using testing::BoardFiles;
using testing::BrowseTest;
using testing::Note;

class ArticleSearchTest : public BrowseTest {
 protected:
  int search(std::string_view text, int key) { return searchArticles(store(), view(), text, key, noKeys_); }
  NoKeyPoll noKeys_;
};

// Basenote 1 (title "first") with responses 1 to 3, basenote 2 (title "second topic") with
// response 1, basenote 3 (title "third").
BoardFiles searchBoard() {
  BoardFiles b;
  b.basenote({1, 3, ' ', "first"}).note({1, 0, "pcs00001", "95/02/01", "10:00", "alpha"});
  b.note({1, 1, "pcs00002", "95/02/03", "11:00", "beta"});
  b.note({1, 2, "pcs00003", "95/03/07", "12:00", "gamma"});
  b.note({1, 3, "pcs95/03", "95/03/08", "13:00", "delta"});
  b.basenote({2, 1, ' ', "second topic"}).note({2, 0, "pcs00005", "95/04/01", "14:00", "epsilon"});
  b.note({2, 1, "pcs00006", "95/04/02", "15:45", "zeta"});
  b.basenote({3, 0, ' ', "third"}).note({3, 0, "pcs00007", "95/04/03", "16:00", "eta"});
  return b;
}

TEST_F(ArticleSearchTest, FindsTheNearestArticleAndSaysWhichFieldHoldsTheText) {
  open(searchBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  struct Case {
    const char* text;
    int key;
    const char* message;
    const char* arrives;
  };
  const Case cases[] = {
      {"95/03", ']', "find date", "1/2"},    // from 1/0: 1/2 is dated 95/03/07
      {"95/03", ']', "find author", "1/3"},  // the author holds it too, and counts first
      {"topic", ']', "find title", "2/0"},
      {"15:4", ']', "find time", "2/1"},
      {"eps", '[', "find handle", "2/0"},
      {"pcs0000", '[', "find author", "1/2"},
      {"first", '[', "find title", "1/0"},
  };
  for (const Case& c : cases) {
    view().status = "old";
    int before = store().noteCursor;
    EXPECT_EQ(search(c.text, c.key), 1) << c.text;
    EXPECT_EQ(view().status, c.message) << c.text << " from " << before;
    EXPECT_EQ(at(), c.arrives) << c.text;
  }
}

TEST_F(ArticleSearchTest, NothingFoundShowsTheArticleAgain) {
  open(searchBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  // Backwards from the first article the search ends at once.
  EXPECT_EQ(search("pcs", '['), 0);
  EXPECT_EQ(view().status, "can't find");
  EXPECT_EQ(at(), "1/0");
  ASSERT_EQ(jumpToResponse(store(), view(), 2), 1);
  dir_.write("kobs0000.tmp", "");
  EXPECT_EQ(search("nowhere", ']'), 0);
  EXPECT_EQ(view().status, "can't find");
  EXPECT_EQ(at(), "1/2");
  EXPECT_NE(dir_.read(view().name).find("pcs00003"), std::string::npos);  // 1/2's author
  // The title of the current basenote does not lead to its responses.
  EXPECT_EQ(search("first", ']'), 0);
  EXPECT_EQ(view().status, "can't find");
}

TEST_F(ArticleSearchTest, ATextWithAnUnderscoreFindsAControlByteReadBackAsOne) {
  BoardFiles b;
  b.thread(1, 0);
  b.basenote({2, 0}).note({2, 0, "ab\x01" "cd"});
  open(b);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(search("b_c", ']'), 1);
  EXPECT_EQ(view().status, "find author");
  EXPECT_EQ(at(), "2/0");
}

TEST_F(ArticleSearchTest, ArticlesThatCannotBeShownAreNotFound) {
  BoardFiles b;
  b.thread(1, 0);
  b.note({2, 1, "target"});
  b.basenote({3, 0}).note({3, 0, "target"});
  open(b);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(search("target", ']'), 1);
  EXPECT_EQ(at(), "3/0");
  EXPECT_EQ(search("target", '['), 0);
  EXPECT_EQ(view().status, "can't find");
}

TEST_F(ArticleSearchTest, BoardNotOpenSaysNothing) {
  open(searchBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  store().closeBoard();
  view().status = "old";
  EXPECT_EQ(search("pcs", ']'), 1);
  EXPECT_EQ(view().status, "");
}

// Answers the polls from a script: true at the poll numbered `pressAt` (from 1).
class ScriptedKeys : public KeyPoll {
 public:
  explicit ScriptedKeys(int pressAt) : pressAt_(pressAt) {}
  bool keyPressed() override { return ++polls == pressAt_; }
  int polls = 0;

 private:
  int pressAt_;
};

// A board long enough to be searched in several steps, with the only match at its end.
BoardFiles longBoard() {
  BoardFiles b;
  b.basenote({1, 20000}).note({1, 0});
  for (long r = 1; r < 20000; ++r) b.note({1, r});
  b.note({1, 20000, "needle"});
  return b;
}

TEST_F(ArticleSearchTest, AKeyPressEndsALongSearch) {
  open(longBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  ScriptedKeys press(1);
  EXPECT_EQ(searchArticles(store(), view(), "needle", ']', press), 0);
  EXPECT_EQ(view().status, "user about");
  EXPECT_EQ(at(), "1/0");
  ScriptedKeys never(0);
  EXPECT_EQ(searchArticles(store(), view(), "needle", ']', never), 1);
  EXPECT_EQ(view().status, "find author");
  EXPECT_EQ(at(), "1/20000");
  EXPECT_GT(never.polls, 0);
}

TEST_F(ArticleSearchTest, OnlyAKeyOnATerminalCountsAndItIsReadWhole) {
  Config config;
  config.terminal = TerminalKind::kDumb;
  {
    testing::CapturedConsole piped("\x1b[A");
    Console console(config, Env::host());
    ConsoleKeyPoll keys(console);
    EXPECT_FALSE(keys.keyPressed());
    EXPECT_TRUE(piped.terminal().byteWaiting(0));
  }
  {
    testing::CapturedConsole keyboard("\x1b[Ax");
    keyboard.terminal().setInteractive(true);
    Console console(config, Env::host());
    ConsoleKeyPoll keys(console);
    EXPECT_TRUE(keys.keyPressed());
    EXPECT_EQ(console.readKey(), 'x');
  }
}

}  // namespace
}  // namespace kobs
