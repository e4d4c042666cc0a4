// Next-unread reading: which basenotes count as unread, where each form of the move
// arrives, the set-aside mark, responses stored without their basenote, and reading whole
// boards by the next-unread key as the reader does.
#include "browse/next_unread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "browse/navigation.h"
#include "browse_fixture.h"

namespace kobs {
namespace {

using testing::BoardFiles;
using testing::BrowseTest;

class NextUnreadTest : public BrowseTest {};

TEST_F(NextUnreadTest, OnlyABasenoteWhoseCountIsAboveTheMarkIsUnread) {
  BoardFiles b;
  b.thread(1, 2).thread(3, 0);
  open(b);
  marks().setMark(1, 2);
  marks().setMark(3, 0);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(nextUnread(store(), view(), marks(), true), 0);
  EXPECT_EQ(view().status, "no unread article");
  EXPECT_EQ(at(), "1/0");
  EXPECT_EQ(nextUnreadResponse(store(), view(), marks()), 0);
  EXPECT_EQ(view().status, "no unread article");
  EXPECT_EQ(nextUnread(store(), view(), marks(), false), 0);
  EXPECT_EQ(view().status, "no unread article");
  EXPECT_EQ(at(), "1/0");
}

TEST_F(NextUnreadTest, FromHereShowsTheBasenoteAndTheResponseFormItsFirstUnreadResponse) {
  BoardFiles b;
  b.thread(1, 3).thread(2, 1);
  open(b);
  marks().setMark(1, 1);
  ASSERT_EQ(jumpToBasenote(store(), view(), 1), 1);
  ASSERT_EQ(jumpToResponse(store(), view(), 3), 1);
  EXPECT_EQ(nextUnread(store(), view(), marks(), true), 1);
  EXPECT_EQ(view().status, "");
  EXPECT_EQ(at(), "1/0");
  EXPECT_EQ(nextUnreadResponse(store(), view(), marks()), 1);
  EXPECT_EQ(at(), "1/2");
  // From the next basenote on, a later basenote is reached at the basenote itself.
  EXPECT_EQ(nextUnread(store(), view(), marks(), false), 1);
  EXPECT_EQ(at(), "2/0");
  marks().setMark(2, 1);
  EXPECT_EQ(nextUnreadResponse(store(), view(), marks()), 0);
  EXPECT_EQ(at(), "2/0");
}

TEST_F(NextUnreadTest, FromTheNextBasenoteOnlyAStoredResponseAboveTheMarkCounts) {
  BoardFiles b;
  b.thread(1, 0);
  b.basenote({2, 5}).note({2, 0}).note({2, 1});  // count 5, only response 1 stored
  b.thread(3, 2);
  open(b);
  marks().setMark(2, 1);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(nextUnread(store(), view(), marks(), false), 1);
  EXPECT_EQ(at(), "3/0");
  // From here the count alone decides: basenote 2 counts.
  ASSERT_EQ(jumpToBasenote(store(), view(), 2), 1);
  EXPECT_EQ(nextUnread(store(), view(), marks(), true), 1);
  EXPECT_EQ(at(), "2/0");
}

TEST_F(NextUnreadTest, ASetAsideBasenoteIsNeverUnread) {
  BoardFiles b;
  b.thread(1, 0);
  b.basenote({2, 10001}).note({2, 0}).note({2, 10001});
  b.thread(3, 1);
  open(b);
  marks().setMark(2, 10000);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(nextUnread(store(), view(), marks(), true), 1);
  EXPECT_EQ(at(), "3/0");
  ASSERT_EQ(jumpToBasenote(store(), view(), 2), 1);
  EXPECT_EQ(nextUnreadResponse(store(), view(), marks()), 1);
  EXPECT_EQ(at(), "3/0");
}

TEST_F(NextUnreadTest, ResponsesWithoutTheirBasenoteAreNotJudgedByTheBasenoteBefore) {
  BoardFiles b;
  b.basenote({5, 1}).note({5, 0}).note({5, 1});
  b.note({6, 3});
  b.basenote({7, 1}).note({7, 0}).note({7, 1});
  open(b);
  marks().setMark(5, 1);
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  ASSERT_EQ(jumpToResponse(store(), view(), 1), 1);
  EXPECT_EQ(nextUnreadResponse(store(), view(), marks()), 1);
  EXPECT_EQ(at(), "7/0");
  EXPECT_EQ(nextUnreadResponse(store(), view(), marks()), 1);
  EXPECT_EQ(at(), "7/1");
}

TEST_F(NextUnreadTest, WithoutReadMarksEveryBasenoteWithResponsesIsUnread) {
  BoardFiles b;
  b.thread(1, 1).thread(2, 0).thread(3, 1);
  open(b);
  marks().close();
  ASSERT_EQ(openFirstArticle(store(), view()), 1);
  EXPECT_EQ(nextUnread(store(), view(), marks(), false), 1);
  EXPECT_EQ(at(), "3/0");
}

// Reads the board as the reader's next-unread key does: the first article opened and
// marked, a move to the next unread from there; then, for as long as something is unread,
// the article shown is marked read and the move goes to the next unread response. Returns
// the articles shown, in order. (A mark of 0 on a board without marks leaves its
// placeholder, so the first basenote opened gets no record of its own.)
std::vector<std::string> readByNextUnread(NoteStore& store, ViewFile& view, SeqFile& marks,
                                          const std::function<std::string()>& at) {
  std::vector<std::string> shown;
  if (!openFirstArticle(store, view)) return shown;
  marks.setMark(store.currentNote.basenote, store.currentNote.response);
  nextUnread(store, view, marks, true);
  for (int guard = 0; view.status != "no unread article" && guard < 1000; ++guard) {
    shown.push_back(at());
    marks.setMark(store.currentNote.basenote, store.currentNote.response);
    nextUnreadResponse(store, view, marks);
  }
  return shown;
}

struct ReadThrough {
  const char* name;
  BoardFiles board;
  std::vector<std::pair<int, int>> marksBefore;
  std::vector<std::string> shown;
  std::vector<std::pair<int, int>> marksAfter;
};

std::vector<ReadThrough> readThroughCases() {
  std::vector<ReadThrough> cases;
  {
    BoardFiles b;
    b.thread(1, 2).thread(3, 0).thread(4, 1);
    cases.push_back({"plain", b, {}, {"1/0", "1/1", "1/2", "4/0", "4/1"}, {{1, 2}, {4, 1}}});
  }
  {
    // Responses 2 and 3 were stored before their basenote, response 1 never; a later
    // response raised the count.
    BoardFiles b;
    b.thread(1, 0);
    b.basenote({5, 3}).note({5, 0}).note({5, 2}).note({5, 3});
    cases.push_back({"responses before basenote", b, {}, {"5/0", "5/2", "5/3"}, {{5, 3}}});
  }
  {
    BoardFiles b;
    b.note({2, 1}).note({2, 2});
    b.thread(3, 1);
    b.note({4, 2});
    b.thread(6, 2);
    b.note({7, 1});
    cases.push_back({"missing basenotes", b, {}, {"3/0", "3/1", "6/0", "6/1", "6/2"}, {{3, 1}, {6, 2}}});
  }
  {
    BoardFiles b;
    b.thread(3, 1).thread(10001, 2).thread(10002, 0).thread(10004, 1);
    cases.push_back({"archive notes",
                     b,
                     {{10004, 1}},
                     {"3/0", "3/1", "10001/0", "10001/1", "10001/2"},
                     {{3, 1}, {10001, 2}, {10004, 1}}});
  }
  {
    BoardFiles b;
    b.thread(1, 2).thread(2, 3).thread(8, 1).thread(9, 2);
    cases.push_back(
        // A later basenote is entered at the basenote itself, also when only its second
        // response is unread.
        {"set aside", b, {{1, 10000}, {8, 10000}, {9, 1}}, {"2/0", "2/1", "2/2", "2/3", "9/0", "9/2"},
         {{1, 10000}, {2, 3}, {8, 10000}, {9, 2}}});
  }
  return cases;
}

TEST_F(NextUnreadTest, ReadingABoardByNextUnreadShowsEachUnreadArticleOnce) {
  for (const ReadThrough& c : readThroughCases()) {
    SCOPED_TRACE(c.name);
    open(c.board);
    for (auto [basenote, value] : c.marksBefore) marks().setMark(basenote, value);
    std::vector<std::string> shown = readByNextUnread(store(), view(), marks(), [this] { return at(); });
    EXPECT_EQ(shown, c.shown);
    std::vector<std::pair<int, int>> after;
    for (const ReadMark& m : marks().boardMarks()) after.push_back({m.basenote, m.value});
    EXPECT_EQ(after, c.marksAfter);
    marks_.reset();
    store_.reset();
    std::remove(dir_.file("user0001.seq").c_str());
  }
}

}  // namespace
}  // namespace kobs
