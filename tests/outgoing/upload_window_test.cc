// The upload window: its rows as the list browser reads them, the entry view by kind, and
// the window's keys driven through a scripted list browser.
#include "outgoing/upload_window.h"

#include <gtest/gtest.h>

#include <deque>

#include "outgoing/outgoing_fixture.h"
#include "outgoing/profile_request.h"
#include "outgoing/reply_subject.h"
#include "outgoing/upload_list.h"

namespace kobs::testing {
namespace {

// Drives showUploadList without a screen: browse() puts lambdas in place of the context's
// browseList and viewTextFile, which record what they are shown and hand back scripted keys. On
// each round the window writes its rows to a file under tmp, the stub copies the start of the
// chosen row into view.status and returns a key, and the window acts on that entry. browse() must
// follow context(), which builds a new ComposeContext and so drops earlier stubs. The remaining
// tests call the row writer, the profile request and the reply subject directly.
class UploadWindowTest : public OutgoingTest {
 protected:
  // Scripts the list browser: each key chooses the row with the given entry number.
  void browse(ComposeContext& c, std::deque<std::pair<int, int>> keysAndRows) {
    // The script is moved into the lambda, which is mutable because each call takes one key off
    // the front.
    c.screens.browseList = [this, keys = std::move(keysAndRows)](ViewFile& view, std::string_view prompt,
                                                                  int32_t start, int32_t*) mutable {
      EXPECT_EQ(prompt, "UPLOAD>> ");
      starts.push_back(start);
      // Read during the call, since the window deletes this file before it returns.
      screens.push_back(dir.read("tmp/" + view.name));
      // Escape, once the script has run out, closes the window; without it the loop in
      // showUploadList would not end.
      if (keys.empty()) return 27;
      auto [key, row] = keys.front();
      keys.pop_front();
      // Skips the two heading lines, then counts in fixed rows of 81 bytes: 30 for mark, number,
      // file name and kind, 49 for the target, 2 for CR LF. Row 2 therefore starts 81 bytes after
      // row 1. A change to the row layout must be matched here.
      std::string line = screens.back().substr(screens.back().find("\r\n", screens.back().find("\r\n") + 2) + 2 +
                                                81 * static_cast<size_t>(row - 1), 81);
      // Twenty bytes are enough to cover the mark, the number and the file name, which ends at
      // byte 18.
      view.status = line.substr(0, 20);
      return key;
    };
    c.screens.viewTextFile = [this](const std::string& path, std::string_view prompt) {
      viewed.push_back(std::string(prompt) + "|" + readHostFile(dosToHost(path)));
    };
  }
  static std::string dosToHost(std::string path) {
    for (char& ch : path) if (ch == '\\') ch = '/';
    return path;
  }
  // One element per browseList call, the closing one included, so screens[n] shows the list as it
  // stood after n keys.
  std::vector<int32_t> starts;
  std::vector<std::string> screens;
  std::vector<std::string> viewed;
};

TEST_F(UploadWindowTest, RowsMarkGoneFilesAndKeepTheirColumns) {
  ComposeContext& c = context();
  std::string upl = config.uploadDir;
  dir.write("usr/abcd1234.kob", entryLines("response", "sig.test", "12", upl + "00000upl") +
                                    entryLines("postmail", std::string(60, 'x'), "subject", upl + "00001upl"));
  dir.write("upl/00000upl", "\r\nhello\r\n");
  ViewFile view;
  view.name = "upload.tmp";
  EXPECT_EQ(writeUploadList(c, view), 2);
  // The return value counts entries only; lineCount adds the two heading lines.
  EXPECT_EQ(view.lineCount, 4);
  // The text must not be longer than w: the subtraction is unsigned and would wrap to a huge
  // count.
  auto pad = [](std::string s, size_t w) { return s.append(w - s.size(), ' '); };
  EXPECT_EQ(dir.read("tmp/upload.tmp"),
            "[ UPLOAD LIST ] abcd1234 (Taro)\r\n"
            "       No FileName Kind\r\n"
            "        1 00000upl response   " + pad("sig.test", 49) + "\r\n"
            "*       2 00001upl postmail   " + std::string(49, 'x') + "\r\n");
}

TEST_F(UploadWindowTest, EnterViewsAPendingEntryWithTheHeaderOfItsKind) {
  ComposeContext& c = context();
  std::string upl = config.uploadDir;
  dir.write("usr/abcd1234.kob", entryLines("response", "sig.test", "12", upl + "00000upl") +
                                    entryLines("postmail", "xyz00001", "Re:  hi", upl + "00001upl") +
                                    entryLines("profile", "xyz00001 (Jiro)", "", upl + "00002upl") +
                                    entryLines("new_base_G", "sig.test", "A title", upl + "00003upl"));
  for (const char* f : {"upl/00000upl", "upl/00001upl", "upl/00002upl", "upl/00003upl"}) dir.write(f, "text\r\n");
  browse(c, {{kKeyEnter, 1}, {kKeyEnter, 2}, {kKeyEnter, 3}, {kKeyEnter, 4}});
  showUploadList(c);
  ASSERT_EQ(viewed.size(), 4u);
  EXPECT_EQ(viewed[0], "00000upl>> |Post to sig.test (response)\r\nNote 12\r\ntext\r\n");
  EXPECT_EQ(viewed[1], "00001upl>> |Send to xyz00001 (postmail)\r\nTitle:Re:  hi\r\ntext\r\n");
  // A profile entry has no detail, so its second heading line is blank and the text still begins
  // on the third line.
  EXPECT_EQ(viewed[2], "00002upl>> |Get from xyz00001 (Jiro) (profile)\r\n\r\ntext\r\n");
  EXPECT_EQ(viewed[3], "00003upl>> |Post to sig.test (new_base_G)\r\nTitle:A title\r\ntext\r\n");
  EXPECT_EQ(starts.front(), 4);  // the selection starts on the last entry
  EXPECT_FALSE(dir.exists("tmp/upload.tmp"));
  EXPECT_FALSE(dir.exists("tmp/upview.tmp"));
}

TEST_F(UploadWindowTest, DeleteAsksThenCompactionDropsTheEntry) {
  std::string upl = config.uploadDir;
  dir.write("usr/abcd1234.kob", entryLines("response", "b", "1", upl + "00000upl") +
                                    entryLines("response", "b", "2", upl + "00001upl"));
  dir.write("upl/00000upl", "one\r\n");
  dir.write("upl/00001upl", "two\r\n");
  // The keys answer the two delete questions in turn: "n" for the first D, "y" for the second.
  ComposeContext& c = context("ny");
  // D refused, D agreed, then the gone entry is compacted away.
  browse(c, {{'D', 1}, {'D', 1}, {'Z', 1}});
  showUploadList(c);
  EXPECT_FALSE(dir.exists("upl/00000upl"));
  ASSERT_GE(screens.size(), 3u);
  // The first heading line takes 33 bytes with its CR LF, so a search from 35 finds the end of the
  // second one. Two bytes further is the mark column of row 1, where the deleted message now shows
  // as gone.
  EXPECT_EQ(screens[2].substr(screens[2].find("\r\n", 35) + 2, 1), "*");
  EXPECT_EQ(list(), entryLines("response", "b", "2", upl + "00001upl"));
  // One entry is left after the compaction, so the selection has to be on row 1.
  EXPECT_EQ(starts.back(), 1);
}

TEST_F(UploadWindowTest, EditingDeletesAMessageOnlyWhenTheEditorLeftItEmpty) {
  std::string upl = config.uploadDir;
  dir.write("usr/abcd1234.kob", entryLines("response", "b", "1", upl + "00000upl"));
  struct Case {
    std::string editor;
    bool kept;
  } cases[] = {
      {dir.prefix() + "no-such-editor", true},  // could not start
      {"true", true},                           // left as it was
      {"sh -c ': > \"$0\"'", false},           // emptied
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.editor);
    dir.write("upl/00000upl", "one\r\n");
    config.editor = k.editor;
    // The context is rebuilt for each case, so the browser stub has to be installed again as well.
    ComposeContext& c = context();
    browse(c, {{'e', 1}});
    showUploadList(c);
    EXPECT_EQ(dir.exists("upl/00000upl"), k.kept);
  }
}

TEST_F(UploadWindowTest, ProfileRequestsQueueTheAuthorAndSayOnlyWhatHappened) {
  ComposeContext& c = context();
  c.store.currentNote.author = "xyz00001";
  c.store.currentNote.handle = "Jiro";
  ViewFile view;
  ASSERT_EQ(requestProfile(c, view), 0);
  EXPECT_EQ(view.status, "get profile");
  EXPECT_EQ(dir.read("upl/00000upl"), "xyz00001 (Jiro)\r\n");
  EXPECT_EQ(list(), entryLines("profile", "xyz00001 (Jiro)", "", config.uploadDir + "00000upl"));

  // A list that cannot be written: "can't queue", never "get profile".
  std::remove(dir.file("usr/abcd1234.kob").c_str());
  dir.makeDir("usr/abcd1234.kob");
  // Cleared so that the status checked below can only come from the second call.
  view.status.clear();
  EXPECT_EQ(requestProfile(c, view), -1);
  EXPECT_EQ(view.status, "can't queue");
}

TEST_F(UploadWindowTest, ProfileFilesAreNamedOnlyForPlainIds) {
  std::string path;
  EXPECT_TRUE(profileFilePath(config, "xyz00001", &path));
  EXPECT_EQ(path, config.profileDir + "xyz00001");
  // The ID becomes the last part of a path. An empty one would name the directory itself, and
  // separators, a drive colon or ".." could lead out of it. "x..y" shows that two dots are refused
  // anywhere in the ID, not just as the whole name.
  for (const char* bad : {"", "..", "a\\b", "a/b", "c:x", "x..y"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(profileFilePath(config, bad, &path));
  }
}

TEST_F(UploadWindowTest, ReplySubjectsTakeTheMailsSubjectOnce) {
  ComposeContext& c = context();
  NoteStore& store = c.store;
  // A mailbox board's text file with four mails.
  dir.write("log/mbxr.kob", "");
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"From: x\r\nSubject: hello\r\n\r\nbody\r\n", "Re:  hello"},
      {"Subject: Re:  hello\r\n", "Re:  hello"},
      {"no subject here\r\n", "Re:  ReplyMail"},
      {"Subject:\r\n", "Re:  "},
      {"Subject: " + std::string(120, 'y') + "\r\n", "Re:  " + std::string(94, 'y')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    dir.write("log/mbxr.kob", k.text);
    store.openBoardName = "mbx";
    store.pendingCatalog.boardName = "mailbox.abcd1234";
    store.pendingCatalog.fileName = "mbx";
    ASSERT_TRUE(store.openBoardFiles());
    // The mail is located by offset and size within the board's text file; here it spans the whole
    // file.
    store.currentNote.response = 1;
    store.currentNote.offset = 0;
    store.currentNote.size = static_cast<int64_t>(k.text.size());
    std::string subject = "old";
    replySubject(store, &subject);
    EXPECT_EQ(subject, k.expected);
    // Closed so that the next case opens the rewritten text file afresh.
    store.closeBoard();
  }
  std::string subject = "kept";
  // With response 0, and the board already closed by the loop, the caller's string stays as it
  // was, whereas the cases above replaced "old" even when the mail had no subject line.
  store.currentNote.response = 0;
  replySubject(store, &subject);
  EXPECT_EQ(subject, "kept");
}

}  // namespace
}  // namespace kobs::testing
