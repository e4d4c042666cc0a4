// Running the user's editor on a file: the message files of the upload queue, and any
// file the user names.
//
// The editor is #edt, else $VISUAL, else $EDITOR, else vi, run through the shell with the
// file's path quoted, on the terminal handed over as a shell would leave it. On a UTF-8
// terminal the file is given to the editor as UTF-8 with LF line ends and taken back into
// Shift-JIS with CR LF; a character that Shift-JIS cannot hold is never dropped quietly:
// the user is told its line and chooses to edit again, to send it with the geta mark in
// its place, or to give up.
#pragma once

#include <cstdint>
#include <string>

#include "outgoing/compose_context.h"

namespace kobs {

enum class EditPurpose {
  kMessage,  // a message file of the upload queue, converted whatever it holds
  kAnyFile,  // a file of the user's: converted only when it comes back byte for byte
};

struct EditorRun {
  bool started = false;  // the editor ran (the command line was not refused or failed)
  bool givenUp = false;  // the user chose to keep nothing of this run
  bool changed = false;  // the file's bytes differ from those before the run
  int32_t size = 0;      // the file's length afterwards, less a final Ctrl-Z
  std::string message;   // for the status line when nothing came of the run
};

// The longest command line the editor may be given; a longer one is refused, never cut.
inline constexpr size_t kEditorCommandMaximum = 99;

// The shell command that edits the file: the editor, a blank, the quoted host path.
std::string editorCommandLine(ComposeContext& context, const std::string& path);

EditorRun runEditor(ComposeContext& context, const std::string& path, EditPurpose purpose);

}  // namespace kobs
