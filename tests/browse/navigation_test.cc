// The reader's moves over a board: where each arrives, the message each leaves when it
// cannot move, board selection by number, and the boards whose responses lack their
// basenote, over which the moves pass without ever resting on them.
#include "browse/navigation.h"

#include <gtest/gtest.h>

#include "browse_fixture.h"

namespace kobs {
namespace {

using testing::BoardFiles;
using testing::BrowseTest;

// Basenote 1 with responses 1 and 2, basenote 3 without responses.
BoardFiles smallBoard() {
  BoardFiles b;
  b.thread(1, 2).thread(3, 0);
  return b;
}

class NavigationTest : public BrowseTest {};

TEST_F(NavigationTest, NextArticleVisitsEveryArticleThenSaysLastArticle) {
  open(smallBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(at(), "1/0");
  std::vector<std::string> visited;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nextArticle(store(), view()), 1);
    EXPECT_EQ(view().status, "");
    visited.push_back(at());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"1/1", "1/2", "3/0"}));
  EXPECT_EQ(nextArticle(store(), view()), 1);
  EXPECT_EQ(view().status, "last article");
  EXPECT_EQ(at(), "3/0");
}

TEST_F(NavigationTest, PreviousArticleGoesToThePreviousBasenoteItselfFromABasenote) {
  open(smallBoard());
  ASSERT_EQ(jumpToBasenote(store(), view(), 3), 1);
  EXPECT_EQ(previousArticle(store(), view()), 1);
  EXPECT_EQ(at(), "1/0");
  EXPECT_EQ(view().status, "");
  EXPECT_EQ(previousArticle(store(), view()), 1);
  EXPECT_EQ(view().status, "first message");
  EXPECT_EQ(at(), "1/0");

  ASSERT_EQ(jumpToResponse(store(), view(), 2), 1);
  EXPECT_EQ(previousArticle(store(), view()), 1);
  EXPECT_EQ(at(), "1/1");
  EXPECT_EQ(previousArticle(store(), view()), 1);
  EXPECT_EQ(at(), "1/0");
}

TEST_F(NavigationTest, MovesThatCannotMoveLeaveTheirMessageAndTheArticle) {
  open(smallBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  struct Case {
    const char* start;  // "b/r" to jump to first
    int (*move)(NoteStore&, ViewFile&);
    const char* message;
  };
  const Case cases[] = {
      {"1/0", basenoteOfArticle, "already at BaseNote"},
      {"1/2", lastResponse, "already at last"},
      {"3/0", lastResponse, "already at last"},
      {"3/0", nextBasenote, "no next basenote"},
      {"3/0", nextArticle, "last article"},
      {"1/0", previousArticle, "first message"},
  };
  for (const Case& c : cases) {
    int b = c.start[0] - '0', r = c.start[2] - '0';
    ASSERT_EQ(jumpToBasenote(store(), view(), b), 1);
    if (r) {
      ASSERT_EQ(jumpToResponse(store(), view(), r), 1);
    }
    view().status = "old";
    EXPECT_EQ(c.move(store(), view()), 1) << c.message;
    EXPECT_EQ(view().status, c.message);
    EXPECT_EQ(at(), c.start) << c.message;
  }
}

TEST_F(NavigationTest, MovesWithinABasenoteAndToTheNext) {
  open(smallBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(lastResponse(store(), view()), 1);
  EXPECT_EQ(at(), "1/2");
  EXPECT_EQ(basenoteOfArticle(store(), view()), 1);
  EXPECT_EQ(at(), "1/0");
  EXPECT_EQ(jumpToResponse(store(), view(), 1), 1);
  EXPECT_EQ(nextBasenote(store(), view()), 1);
  EXPECT_EQ(at(), "3/0");
  EXPECT_EQ(view().status, "");
}

TEST_F(NavigationTest, JumpsToNumbersThatAreNotThereSayWhichNumber) {
  open(smallBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(jumpToBasenote(store(), view(), 7), 1);
  EXPECT_EQ(view().status, "#7 not found");
  EXPECT_EQ(jumpToResponse(store(), view(), 9), 1);
  EXPECT_EQ(view().status, "res.9 not found");
  EXPECT_EQ(at(), "1/0");
  // Responses are looked for in the current basenote only.
  ASSERT_EQ(jumpToBasenote(store(), view(), 3), 1);
  EXPECT_EQ(jumpToResponse(store(), view(), 1), 1);
  EXPECT_EQ(view().status, "res.1 not found");
  EXPECT_EQ(at(), "3/0");
}

TEST_F(NavigationTest, ShowArticleWritesTheArticleArrivedAt) {
  open(smallBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  ASSERT_EQ(nextArticle(store(), view()), 1);
  EXPECT_NE(dir_.read(view().name).find(BoardFiles::lineOf(1, 1)), std::string::npos);
}

TEST_F(NavigationTest, BoardsAreSelectedByCatalogueNumber) {
  BoardFiles a = smallBoard();
  BoardFiles b;
  b.name = "fj.other";
  b.file = "002fjot";
  b.thread(4, 1);
  open({a, b});
  EXPECT_EQ(store().openBoardName, "001fjte");
  store().setUnreadState(1, kSomeUnread);
  EXPECT_EQ(selectNextBoard(store()), 1);
  EXPECT_EQ(store().openBoardName, "002fjot");
  EXPECT_EQ(store().boardIndex, 1);
  EXPECT_EQ(store().unreadState(1), kUnreadUnknown);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(at(), "4/0");
  EXPECT_EQ(selectNextBoard(store()), 0);
  EXPECT_EQ(selectBoardByNumber(store(), -1), 0);
  EXPECT_EQ(selectBoardByNumber(store(), 2), 0);
  EXPECT_EQ(store().openBoardName, "002fjot");
  EXPECT_EQ(store().boardIndex, 1);
  EXPECT_EQ(selectFirstBoard(store()), 1);
  EXPECT_EQ(store().openBoardName, "001fjte");
}

TEST_F(NavigationTest, NothingMovesWhileTheBoardIsClosed) {
  open(smallBoard());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  store().closeBoard();
  view().status = "old";
  EXPECT_EQ(openFirstArticle(store(), view()), 0);
  EXPECT_EQ(view().status, "");
  for (auto move : {nextArticle, previousArticle, basenoteOfArticle, lastResponse, nextBasenote}) {
    view().status = "old";
    EXPECT_EQ(move(store(), view()), 1);
    EXPECT_EQ(view().status, "");
  }
  EXPECT_EQ(jumpToBasenote(store(), view(), 3), 1);
  EXPECT_EQ(view().status, "");
  EXPECT_EQ(showAgain(store(), view()), 0);
  EXPECT_EQ(store().currentNote.basenote, 1);
}

TEST_F(NavigationTest, AnEmptyBoardHasNoFirstArticle) {
  open(BoardFiles{});
  EXPECT_EQ(openFirstArticle(store(), view()), 0);
  EXPECT_EQ(showAgain(store(), view()), 0);
}

// Basenote 5 with response 1, then responses 6/1 and 6/3 stored without their basenote,
// then basenote 7 with response 1.
BoardFiles boardWithOrphans() {
  BoardFiles b;
  b.basenote({5, 1}).note({5, 0}).note({5, 1});
  b.note({6, 1}).note({6, 3});
  b.basenote({7, 1}).note({7, 0}).note({7, 1});
  return b;
}

TEST_F(NavigationTest, MovesPassOverResponsesWithoutTheirBasenote) {
  open(boardWithOrphans());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  std::vector<std::string> forward;
  while (nextArticle(store(), view()) == 1 && view().status.empty()) forward.push_back(at());
  EXPECT_EQ(forward, (std::vector<std::string>{"5/1", "7/0", "7/1"}));
  EXPECT_EQ(previousArticle(store(), view()), 1);
  EXPECT_EQ(at(), "7/0");
  EXPECT_EQ(previousArticle(store(), view()), 1);
  EXPECT_EQ(at(), "5/0");
  ASSERT_EQ(jumpToResponse(store(), view(), 1), 1);
  EXPECT_EQ(lastResponse(store(), view()), 1);
  EXPECT_EQ(view().status, "already at last");
  EXPECT_EQ(nextBasenote(store(), view()), 1);
  EXPECT_EQ(at(), "7/0");
  EXPECT_EQ(jumpToBasenote(store(), view(), 6), 1);
  EXPECT_EQ(view().status, "#6 not found");
  EXPECT_EQ(at(), "7/0");
}

TEST_F(NavigationTest, ABasenoteNeedsItsIndexRecordAndItsOwnRecordToBeShown) {
  BoardFiles b;
  b.note({2, 1});                                       // a response alone
  b.basenote({4, 0}).note({4, 0});                      // the first article that can be shown
  b.basenote({8, 1}).note({8, 1});                      // index record, but no own record
  b.note({9, 0});                                       // own record, but no index record
  open(b);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(at(), "4/0");
  EXPECT_EQ(nextArticle(store(), view()), 1);
  EXPECT_EQ(view().status, "last article");
  EXPECT_EQ(nextBasenote(store(), view()), 1);
  EXPECT_EQ(view().status, "no next basenote");
  EXPECT_EQ(jumpToBasenote(store(), view(), 8), 1);
  EXPECT_EQ(view().status, "#8 not found");
  EXPECT_EQ(jumpToBasenote(store(), view(), 9), 1);
  EXPECT_EQ(view().status, "#9 not found");
  EXPECT_EQ(previousArticle(store(), view()), 1);
  EXPECT_EQ(view().status, "first message");
  EXPECT_EQ(at(), "4/0");
}

TEST_F(NavigationTest, ABoardOfResponsesAloneHasNothingToShow) {
  BoardFiles b;
  b.note({2, 1}).note({3, 4});
  open(b);
  EXPECT_EQ(openFirstArticle(store(), view()), 0);
  EXPECT_EQ(showAgain(store(), view()), 0);
}

TEST_F(NavigationTest, ShowAgainShowsTheArticleNowAtTheCursorOrTheNearestOne) {
  open(boardWithOrphans());
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  store().noteCursor = 100;  // behind the file: the last article
  EXPECT_EQ(showAgain(store(), view()), 1);
  EXPECT_EQ(at(), "7/1");
  store().noteCursor = 3;  // on 6/3: the next article that can be shown
  EXPECT_EQ(showAgain(store(), view()), 1);
  EXPECT_EQ(at(), "7/0");
  store().noteCursor = 1;
  EXPECT_EQ(showAgain(store(), view()), 1);
  EXPECT_EQ(at(), "5/1");
}

TEST_F(NavigationTest, ShowAgainLooksBackWhenNothingFollows) {
  BoardFiles b;
  b.thread(5, 1).note({6, 1}).note({6, 2});
  open(b);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  store().noteCursor = 3;
  EXPECT_EQ(showAgain(store(), view()), 1);
  EXPECT_EQ(at(), "5/1");
}

}  // namespace
}  // namespace kobs
