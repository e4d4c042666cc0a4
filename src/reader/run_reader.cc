// The reader's run (see run_reader.h).
//
// Both levels share one screen file, kobs0000.tmp in #tmp. The board list's selection
// starts on the board after the one read last.
#include "reader/run_reader.h"

#include "browse/navigation.h"
#include "browse/next_unread.h"
#include "console/message_sink.h"
#include "pager/list_browser.h"
#include "pager/pager.h"
#include "pager/screen_file.h"
#include "platform/terminal.h"
#include "reader/board_list.h"
#include "reader/reader_command.h"
#include "reader/reader_session.h"
#include "users/registration.h"
#include "users/user_paths.h"

namespace kobs {

namespace {

// The board list once: the session's flags say whether to read a board and whether to
// come back to the list afterwards.
void chooseBoard(ReaderSession& s, int32_t defaultNumber) {
  ComposeContext context = s.compose();
  if (!writeBoardList(s.store, s.view, s.user().id, s.marks)) return;
  int key = context.screens.browseList(s.view, kBoardPrompt, defaultNumber, nullptr);
  if (key != kKeyEnter && key != 'l') return;
  int32_t n = listRowNumber(s.view.status, ListKind::kBoard) - 1;
  if (!selectBoardByNumber(s.store, n)) return;
  s.marks.setBoard(s.store.pendingCatalog.boardName);
  s.again = true;
  s.show = openFirstArticle(s.store, s.view) != 0;
  // Only an article of the chosen board counts as read: an empty board has none.
  if (key == 'l' && s.show) {
    s.marks.setMark(s.store.currentNote.basenote, s.store.currentNote.response);
    nextUnread(s.store, s.view, s.marks, true);
  }
}

// Hands the lower layers' reports to the kept messages for as long as it lives, and back
// to the console afterwards.
class ReportsKept {
 public:
  ReportsKept(KeptMessages& kept, NoteStore& store, UserFile& users, SeqFile& marks)
      : store_(store), users_(users), marks_(marks) {
    store_.setMessageSink(kept);
    users_.setMessageSink(kept);
    marks_.setMessageSink(kept);
  }
  ~ReportsKept() {
    store_.setMessageSink(consoleMessages());
    users_.setMessageSink(consoleMessages());
    marks_.setMessageSink(consoleMessages());
  }
  ReportsKept(const ReportsKept&) = delete;
  ReportsKept& operator=(const ReportsKept&) = delete;

 private:
  NoteStore& store_;
  UserFile& users_;
  SeqFile& marks_;
};

// The board list and the article level by turns, until the user leaves.
void readBoards(ReaderSession& s) {
  if (s.console.smallScreen()) s.console.setLineMode(20);
  int32_t defaultNumber = 1;
  s.again = true;
  while (s.again) {
    s.show = false;
    s.again = false;
    chooseBoard(s, defaultNumber);
    while (s.show) readerCommand(s, s.pager.notesMenu(s.view));
    defaultNumber = s.store.boardIndex + 2;
  }
  if (s.console.smallScreen()) s.console.setLineMode(25);
}

}  // namespace

ReaderEnd runReader(Env& env, Config& config, Console& console, NoteStore& store, UserFile& users,
                    std::string& userId) {
  SeqFile marks(env);
  console.clearScreen();
  // A wrong password shows the usage screen; an unknown user (or an interrupted login)
  // ends the reader at once.
  LoginResult login = loginUser(console, users, config, userId);
  if (login == LoginResult::kWrongPassword) return ReaderEnd::kRefused;
  if (login != LoginResult::kLoggedIn) return ReaderEnd::kDone;
  console.setCursor(0);
  ReaderEnd end = ReaderEnd::kDone;
  KeptMessages kept;
  {
    // From here the reader owns the screen: what the store, the read marks and the user
    // file report is shown with the next page instead of printed over it.
    ReportsKept reportsKept(kept, store, users, marks);
    Pager pager(console, env, config);
    pager.keepMessages(&kept);
    ReaderSession session(env, config, console, pager, store, users, marks);
    session.view.name = std::string(kReaderScreenFile);
    marks.clear();
    marks.setFilename(readMarkPath(users.current().fileStem));
    marks.open();
    if (selectBoardByNumber(store, 0)) {
      readBoards(session);
    } else {
      consoleWrite("No piled up notes.\n");
      end = ReaderEnd::kRefused;
    }
    removeScreenFile(env, config, session.view);
  }
  // What no page has shown yet is printed now, as the console would have printed it.
  for (const std::string& message : kept.take()) consoleWrite(message + "\n");
  store.closeBoard();
  console.setCursor(2);
  return end;
}

}  // namespace kobs
