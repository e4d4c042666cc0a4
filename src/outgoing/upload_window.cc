// The upload list window (see upload_window.h).
#include "outgoing/upload_window.h"

#include <memory>
#include <vector>

#include "outgoing/editor_run.h"
#include "outgoing/outgoing_paths.h"
#include "outgoing/outgoing_texts.h"
#include "outgoing/upload_list.h"
#include "pager/list_browser.h"
#include "pager/screen_file.h"
#include "platform/dos_path.h"
#include "text/record_helpers.h"
#include "text/sjis.h"
#include "users/user_paths.h"

namespace kobs {

namespace {

// The field cut to its width and padded with blanks.
std::string field(std::string_view text, size_t width) {
  // The cut may end one byte short of the width, before a double-byte character; the padding then
  // adds a blank so that later columns stay in place. The result of the cut is never longer than
  // the width, so the subtraction can't wrap.
  std::string out = cutAtCharacter(text, width);
  out.append(width - out.size(), ' ');
  return out;
}

std::string fileNameOf(std::string_view path) {
  size_t sep = lastPathSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string windowRow(Env& env, const UploadEntry& entry, int32_t number) {
  char numberText[16];
  std::snprintf(numberText, sizeof numberText, "%4d", static_cast<int>(number));
  // Fixed columns that others read back: the mark at 0, the number at 5 (listRowNumber), the file
  // name at 10 to 17 (showUploadList). The widths with their blanks come to 5+4+1+8+1+10+1+49 = 79
  // bytes.
  std::string row = env.fileExists(entry.path) ? "     " : "*    ";
  return row + field(numberText, 4) + " " + field(fileNameOf(entry.path), 8) + " " + field(entry.kind, 10) + " " +
         field(entry.target, 49);
}

// The entry view's header, chosen by the first letters of the kind.
std::string entryHeader(const UploadEntry& entry) {
  // Each branch returns exactly two lines, the count given to addLines in viewUploadEntry.
  // "postmail" and "profile" differ first in their second letter; a profile has no detail, so its
  // second line is empty. Any other kind, such as "response", is shown with its detail as the note
  // number.
  const std::string& kind = entry.kind;
  if (!kind.empty() && kind[0] == 'n') {
    return "Post to " + entry.target + " (" + kind + ")\r\nTitle:" + entry.detail + "\r\n";
  }
  if (!kind.empty() && kind[0] == 'p') {
    if (kind.size() > 1 && kind[1] == 'o') {
      return "Send to " + entry.target + " (" + kind + ")\r\nTitle:" + entry.detail + "\r\n";
    }
    return "Get from " + entry.target + " (" + kind + ")\r\n\r\n";
  }
  return "Post to " + entry.target + " (" + kind + ")\r\nNote " + entry.detail + "\r\n";
}

}  // namespace

int32_t writeUploadList(ComposeContext& context, ViewFile& view) {
  view.lineCount = 0;
  ScreenFileWriter out(context.env, context.config);
  if (!out.replace(view)) return 0;
  std::vector<UploadEntry> entries;
  // A missing list reads as no entries, which gives a window of header lines alone.
  readUploadList(context.env, uploadListPath(context.user.fileStem), &entries);
  out.addHeaderLine("[ UPLOAD LIST ] " + context.user.id + " (" + context.user.handle + ")");
  out.addHeaderLine("       No FileName Kind");
  for (size_t i = 0; i < entries.size(); ++i) out.addBodyLine(windowRow(context.env, entries[i], static_cast<int32_t>(i + 1)));
  if (!out.finish(view)) return 0;
  return static_cast<int32_t>(entries.size());
}

void viewUploadEntry(ComposeContext& context, const std::string& path) {
  Env& env = context.env;
  std::vector<UploadEntry> entries;
  readUploadList(env, uploadListPath(context.user.fileStem), &entries);
  UploadEntry entry;
  for (const UploadEntry& e : entries) {
    // Copied before the comparison, so that the last entry remains when no path matches, and the
    // first of several with the same path wins. With an empty list the entry stays blank.
    entry = e;
    if (equalsIgnoringAsciiCase(e.path, path)) break;
  }
  ScreenFileWriter out(env, context.config);
  if (!out.create(kUploadEntryScreenFile)) return;
  std::string message;
  // The header goes in only once the message has been read, so a message that is gone or
  // unreadable shows neither.
  if (env.fileExists(path) && readWholeFile(env, path, &message)) {
    out.addLines(entryHeader(entry), 2);
    out.addLines(message, 0);
  }
  ViewFile shown;
  if (!out.finish(shown)) return;
  if (context.screens.viewTextFile) {
    context.screens.viewTextFile(screenFilePath(context.config, shown.name), fileNameOf(entry.path) + ">> ");
  }
  removeScreenFile(env, context.config, shown);
}

void showUploadList(ComposeContext& context) {
  ViewFile view;
  view.name = std::string(kUploadListScreenFile);
  // The number of entries is also the number of the last row, so the window opens on the newest
  // entry.
  int32_t start = writeUploadList(context, view);
  for (;;) {
    // No row index is asked for: the window works from the row text in view.status, which
    // browseList keeps for an upload list whatever key ended it. Without a browser the key is 0
    // and the loop ends.
    int key = context.screens.browseList ? context.screens.browseList(view, kUploadPrompt, start, nullptr) : 0;
    const std::string& row = view.status;
    // Deleting a message file leaves its entry in the list, so this number still finds the same
    // row when the window is shown again.
    start = listRowNumber(row, ListKind::kUpload);
    // The path is put together again from the name column; "00012upl" fills its eight bytes
    // exactly. The size test keeps substr from starting beyond a short or empty row.
    std::string path = context.config.uploadDir + trimmed(row.size() > 10 ? std::string_view(row).substr(10, 8) : "");
    bool pending = !row.empty() && row[0] == ' ';
    if (key == kKeyEnter) {
      if (pending) viewUploadEntry(context, path);
    } else if (key == 'D') {
      if (pending && context.console.askYesNo(kAskDeleteMessageFile)) {
        context.env.removeFile(path);
        writeUploadList(context, view);
      }
    } else if (key == 'e') {
      // Only an editor that ran and left the file empty deletes it: one that could not be
      // started, or a run the user gave up, leaves the message as it was.
      EditorRun run = pending ? runEditor(context, path, EditPurpose::kAnyFile) : EditorRun();
      if (run.started && !run.givenUp && run.size == 0) {
        context.env.removeFile(path);
        writeUploadList(context, view);
      }
    } else if (key == 'Z') {
      compactUploadList(context);
      // Compaction renumbers the rows, so the old number no longer fits and the selection goes to
      // the last one.
      start = writeUploadList(context, view);
    } else {
      break;
    }
  }
  removeScreenFile(context.env, context.config, view);
}

}  // namespace kobs
