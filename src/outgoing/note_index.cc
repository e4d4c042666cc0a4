// The note index with new basenotes (see note_index.h).
#include "outgoing/note_index.h"

#include "browse/article_export.h"
#include "browse/navigation.h"
#include "browse/note_index.h"
#include "outgoing/compose_message.h"
#include "outgoing/message_name.h"
#include "outgoing/outgoing_texts.h"
#include "outgoing/upload_list.h"
#include "pager/list_browser.h"
#include "store/note_store.h"
#include "text/record_helpers.h"

namespace kobs {

namespace {

// A new basenote of the kind, and as many responses to it as the user goes on to write.
void composeBasenote(ComposeContext& context, ViewFile& view, const char* kind) {
  std::string path;
  if (!newMessageName(context, &path)) {
    view.status = "no free message number";
    return;
  }
  std::string title;
  context.console.promptLine(title, "Title:");
  if (title.empty() || context.console.inputEnded()) return;
  const std::string board = context.store.pendingCatalog.boardName;
  std::string header = std::string(kind) + "\r\n" + board + "\r\n" + title + "\r\n";
  Signature signature = Signature::kNone;  // a new basenote goes without signature
  for (;;) {
    // The message starts as the one empty line that a response or a mail starts with, so
    // the editor always opens a file that exists.
    if (!writeMessageFile(context.store, path, 'w', false)) {
      view.status = "can't write";
      break;
    }
    if (!editAndQueue(context, view, path, header, signature)) break;
    if (!context.console.askYesNo(kAskContinueResponse)) break;
    if (!newMessageName(context, &path)) {
      view.status = "no free message number";
      break;
    }
    header = "new_res\r\n" + board + "\r\n" + title + "\r\n";
    signature = Signature::kMail;
  }
  context.console.clearScreen();
}

// Moves to the row the user chose: its basenote, and the response after the last "/"
// typed behind the row.
void openChosenRow(ComposeContext& context, ViewFile& view, SeqFile& marks, int32_t row) {
  const std::string status = view.status;
  int32_t n = noteIndexChoice(context.store, marks, status, row);
  int32_t r = 0;
  for (size_t at = 20; at < status.size(); ++at) {
    if (status[at] == '/') r = static_cast<int32_t>(numberField(status, at + 1));
  }
  jumpToBasenote(context.store, view, n);
  if (r > 0) jumpToResponse(context.store, view, r);
}

}  // namespace

int browseNoteIndex(ComposeContext& context, bool* again, bool* show, ViewFile& view, SeqFile& marks) {
  int32_t start = context.store.currentNote.basenote % 10000;
  if (!writeNoteIndex(context.store, view, marks)) return 0;
  int key = 0;
  do {
    int32_t row = -1;
    key = context.screens.browseList(view, kIndexPrompt, start, &row);
    if (key == kKeyCtrlD || key == 'z' || key == kKeyEndOfInput) {
      *again = false;
      *show = false;
    } else if (key == kKeyEnter || key == 'l') {
      openChosenRow(context, view, marks, row);
    } else if (key == 'W') {
      if (context.console.askYesNo(kAskAuthorWriteOnly)) {
        composeBasenote(context, view, "new_base_G");
      } else {
        context.console.clearScreen();
        openChosenRow(context, view, marks, row);
      }
    } else if (key == 'w') {
      composeBasenote(context, view, "new_base");
    } else {
      *show = false;
    }
  } while (key == 'w' || key == 'W');
  return key;
}

}  // namespace kobs
