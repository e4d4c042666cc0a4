// The command interpreter (see reader_command.h).
//
// The current article is the store's: its basenote A and response B (currentNote), the
// basenote's response count C (currentIndex), its author, and the open board's name
// (pendingCatalog). Marks only rise, except the reset of 'C'.
#include "reader/reader_command.h"

#include <string>

#include "browse/article_deletion.h"
#include "browse/article_display.h"
#include "browse/article_export.h"
#include "browse/article_search.h"
#include "browse/may_write.h"
#include "browse/navigation.h"
#include "browse/next_unread.h"
#include "browse/response_index.h"
#include "outgoing/compose_message.h"
#include "outgoing/editor_run.h"
#include "outgoing/message_name.h"
#include "outgoing/note_index.h"
#include "outgoing/profile_request.h"
#include "outgoing/reply_subject.h"
#include "outgoing/upload_window.h"
#include "platform/terminal.h"
#include "reader/reader_texts.h"
#include "text/record_helpers.h"

namespace kobs {

namespace {

// noUnreadLeft compares this with the whole status text, so whatever sets that status must use
// exactly these words.
constexpr const char* kNoUnreadArticle = "no unread article";

int32_t basenoteA(ReaderSession& s) { return s.store.currentNote.basenote; }
int32_t responseB(ReaderSession& s) { return s.store.currentNote.response; }

// The basenote is taken from the store at the moment of the call, so a mark has to be set before
// any navigation replaces the current article.
void mark(ReaderSession& s, int32_t value) { s.marks.setMark(basenoteA(s), value); }

void leaveReader(ReaderSession& s) {
  s.show = false;
  s.again = false;
}

// A bottom-line prompt; false when the answer is empty or input has ended (the prompt's
// cancelling answer, whatever text it started with).
bool ask(ReaderSession& s, std::string& text, std::string_view prompt) {
  // The starting text can still be there when input ends, so a non-empty answer alone does not
  // count as given.
  s.console.promptLine(text, prompt);
  return !text.empty() && !s.console.inputEnded();
}

// Writes the message file, lets the user edit it and queues it with the header.
void compose(ReaderSession& s, int key, bool response, const std::string& header) {
  ComposeContext context = s.compose();
  std::string path;
  if (!newMessageName(context, &path)) {
    s.view.status = "no free message number";
    return;
  }
  if (!writeMessageFile(s.store, path, key, response)) return;
  editAndQueue(context, s.view, path, header, response ? Signature::kResponse : Signature::kMail);
  s.console.clearScreen();
}

void composeResponse(ReaderSession& s, int key) {
  if (!mayWrite(s.store, s.user().id)) {
    s.view.status = "can't write";
    return;
  }
  // The header names the basenote even when a response is being read: at response 3 of basenote 12
  // the third line is "12".
  compose(s, key, true, "response\r\n" + s.store.pendingCatalog.boardName + "\r\n" + std::to_string(basenoteA(s)) + "\r\n");
}

void composeMail(ReaderSession& s, int key) {
  std::string id, subject;
  // A cancelled ID skips the subject prompt, and either cancellation returns before a message file
  // is made.
  if (!ask(s, id, "Send ID:") || !ask(s, subject, "Subject:")) return;
  compose(s, key, false, "postmail\r\n" + id + "\r\n" + subject + "\r\n");
}

void composeReply(ReaderSession& s, int key) {
  std::string subject;
  // Only on a mailbox board does the prompt start with a subject; elsewhere it starts empty, and
  // an empty answer cancels the reply.
  if (s.store.isMailboxBoard()) replySubject(s.store, &subject);
  if (!ask(s, subject, "Subject:")) return;
  compose(s, key, false, "postmail\r\n" + s.store.currentNote.author + "\r\n" + subject + "\r\n");
}

void profile(ReaderSession& s, bool showKept) {
  const std::string& author = s.store.currentNote.author;
  if (author.find('@') != std::string::npos) {
    s.view.status = "can't profile internet";
    return;
  }
  std::string path;
  // With showKept off, no path for the author or no file at that path, control falls through to a
  // new request.
  if (showKept && profileFilePath(s.config, author, &path) && s.env.fileExists(path)) {
    s.pager.viewTextFile(path, "PROFILE>> ");
    return;
  }
  ComposeContext context = s.compose();
  requestProfile(context, s.view);
}

void jumpByNumber(ReaderSession& s, int digit) {
  // The key that chose this command is already the first digit of the answer, so it must be put
  // into the prompt's text.
  std::string text(1, static_cast<char>(digit));
  if (!ask(s, text, "Number:")) return;
  int32_t n = static_cast<int32_t>(leadingNumber(text, 9));
  // 0 jumps nowhere, so the basenote, which is response 0, is not reached this way.
  if (n != 0) jumpToResponse(s.store, s.view, n);
}

void jumpToBasenoteTyped(ReaderSession& s) {
  std::string text;
  if (ask(s, text, "Basenote:")) {
    int32_t n = static_cast<int32_t>(leadingNumber(text, 9));
    if (n != 0) {
      jumpToBasenote(s.store, s.view, n);
      size_t slash = text.find('/');
      // "12/3" goes to basenote 12, then to its response 3. A status left by the first jump stops
      // the second, which would otherwise act on whatever article is current.
      if (s.view.status.empty() && slash != std::string::npos) {
        jumpToResponse(s.store, s.view, static_cast<int32_t>(leadingNumber(std::string_view(text).substr(slash + 1), 9)));
      }
    }
  }
  s.console.clearScreen();
}

void search(ReaderSession& s, int key) {
  s.view.status.clear();
  // The prompt starts with the last search text but works on a copy, so cancelling keeps the old
  // text for next time.
  std::string text = s.searchText;
  if (!ask(s, text, "Search String:")) return;
  s.searchText = text;
  ConsoleKeyPoll keys(s.console);
  searchArticles(s.store, s.view, s.searchText, key, keys);
}

void save(ReaderSession& s, int key) {
  std::string name;
  if (ask(s, name, "Save File Name:")) {
    // Answers count from 1 along "aoq": 1 is 'a', 2 is 'o', 3 is 'q' and saves nothing. A name not
    // yet in use skips the question and goes on as 2.
    int choice = 2;
    if (s.console.fileExists(name)) choice = s.console.askChoice(kAskOverwrite, "aoq");
    if (choice != 3) {
      bool quote = s.console.askYesNo(kAskAddQuotes) != 0;
      if (saveArticle(s.store, name, key, quote, choice == 1)) s.view.status = "save message";
    }
  }
  s.console.clearScreen();
}

void editFile(ReaderSession& s) {
  std::string name;
  if (ask(s, name, "Edit File Name:")) {
    ComposeContext context = s.compose();
    // Unlike compose, this only runs the editor; the file is not queued for sending.
    EditorRun run = runEditor(context, name, EditPurpose::kAnyFile);
    if (!run.started) s.view.status = run.message;
  }
  s.console.clearScreen();
}

// The rest of a "press any key" screen: the keyboard back in raw mode for the key, then
// the reader's screen.
void waitForKeyAndTakeBack(ReaderSession& s) {
  consoleWrite(kPressAnyKey);
  s.console.takeBackKeyboard();
  // The key's value is dropped. The screen is taken back only after it, so the output stays
  // readable until then.
  s.console.readKey();
  s.console.takeBackScreen();
}

void printUnpaged(ReaderSession& s) {
  // Handing over the terminal must be matched by waitForKeyAndTakeBack, which takes back the
  // keyboard and then the screen.
  s.console.handOverTerminal();
  printArticle(s.store);
  waitForKeyAndTakeBack(s);
  s.console.clearScreen();
}

void shellCommand(ReaderSession& s) {
  std::string command;
  if (ask(s, command, "Command:")) {
    s.console.handOverTerminal();
    // Only -1 is reported here; another result of the command passes silently.
    if (s.env.runCommand(command) == -1) consoleWrite("Can't run /bin/sh.\n");
    waitForKeyAndTakeBack(s);
  }
  s.console.clearScreen();
}

bool mayDelete(ReaderSession& s) { return s.user().mark == ' '; }

void deleteCurrentResponse(ReaderSession& s) {
  if (!mayDelete(s)) {
    s.view.status = "you can't delete";
    return;
  }
  if (responseB(s) == 0) {
    s.view.status = "can't delete basenote";
    return;
  }
  // Answering no leaves failed false, so declining is not reported as an error.
  bool failed = s.console.askYesNo(kAskDeleteResponse) && !deleteResponse(s.store);
  s.console.clearScreen();
  // showAgain decides whether the reader stays on an article, 0 ending the display. The failure
  // status is set after it because showAgain is also given the view.
  s.show = showAgain(s.store, s.view) != 0;
  if (failed) s.view.status = "can't delete";
}

void zapBasenote(ReaderSession& s) {
  if (!mayDelete(s)) {
    s.view.status = "you can't zap";
    return;
  }
  bool failed = false;
  if (s.console.askYesNo(kAskZapBasenote)) {
    // deleteBasenote gets only the store, so the basenote must be the current article first. A zap
    // is therefore allowed from a response: from response 3 of basenote 12 it moves to 12 and
    // deletes that.
    basenoteOfArticle(s.store, s.view);
    failed = !deleteBasenote(s.store);
  }
  s.console.clearScreen();
  s.show = showAgain(s.store, s.view) != 0;
  if (failed) s.view.status = "can't delete";
}

}  // namespace

int noUnreadLeft(const ViewFile& view) { return view.status == kNoUnreadArticle ? 1 : 0; }

void readerCommand(ReaderSession& s, int key) {
  NoteStore& store = s.store;
  ViewFile& view = s.view;
  // Ended input is turned into Ctrl-D; otherwise the end-of-input key would reach the default case
  // and move to the next article instead of leaving.
  if (key == kKeyEndOfInput || s.console.inputEnded()) key = kKeyCtrlD;
  switch (key) {
    case 'l':
    case kKeyRight:
      // Tested before the mark is set, so leaving on this status changes no mark.
      if (noUnreadLeft(view)) { s.show = false; break; }
      mark(s, responseB(s));
      nextUnreadResponse(store, view, s.marks);
      break;
    case 'n':
      if (noUnreadLeft(view)) { s.show = false; break; }
      mark(s, responseB(s));
      nextArticle(store, view);
      break;
    case 'N':
      if (noUnreadLeft(view)) { s.show = false; break; }
      mark(s, responseB(s));
      nextUnread(store, view, s.marks, false);
      break;
    case 'L':
      if (noUnreadLeft(view)) { s.show = false; break; }
      // Marks the whole basenote as read: at response 2 of 5 the mark becomes 5, so responses 3 to
      // 5 are passed over as well.
      mark(s, store.currentIndex.responseCount);
      nextUnread(store, view, s.marks, false);
      break;
    case 'U':
      // A mark this far above the response count keeps later responses from counting as unread,
      // until there are more than 10000.
      mark(s, 10000);
      nextUnread(store, view, s.marks, false);
      break;
    case 'C':
      // The board list treats a basenote as unread when its mark is below its response count. -1
      // is below even a count of 0, where a mark of 0 would not be.
      mark(s, -1);
      basenoteOfArticle(store, view);
      view.status = "reset sequencer";
      break;
    case kKeyBackspace: previousArticle(store, view); break;
    case '*': lastResponse(store, view); break;
    case '=': basenoteOfArticle(store, view); break;
    case 'J': nextBasenote(store, view); break;
    case 'q':
      // 'q' records the current response as read before leaving, while 'Q' and Escape leave the
      // marks as they are.
      mark(s, responseB(s));
      s.show = false;
      break;
    case 'Q':
    case kKeyEscape: s.show = false; break;
    case 'z':
      mark(s, responseB(s));
      leaveReader(s);
      break;
    case kKeyCtrlD: leaveReader(s); break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      jumpByNumber(s, key);
      break;
    case 'b': jumpToBasenoteTyped(s); break;
    case '[':
    case ']': search(s, key); break;
    case '.': showResponseIndex(store, view, s.marks, s.pager); break;
    case 'i': {
      ComposeContext context = s.compose();
      // The index gets pointers to both flags, so it can end the reader itself.
      browseNoteIndex(context, &s.again, &s.show, view, s.marks);
      break;
    }
    case '@': {
      ComposeContext context = s.compose();
      showUploadList(context);
      break;
    }
    case 'w':
    case 'W': composeResponse(s, key); break;
    case 'm':
    case 'M': composeMail(s, key); break;
    case 'r':
    case 'R': composeReply(s, key); break;
    case 'p': profile(s, true); break;
    case 'P': profile(s, false); break;
    case 's':
    case 'S': save(s, key); break;
    case 'e': editFile(s); break;
    case 'x': printUnpaged(s); break;
    case '!': shellCommand(s); break;
    case 'D': deleteCurrentResponse(s); break;
    case 'Z': zapBasenote(s); break;
    // Unlisted keys, '0' among them, move on without setting a mark, which 'n' does first.
    default: nextArticle(store, view); break;
  }
}

}  // namespace kobs
