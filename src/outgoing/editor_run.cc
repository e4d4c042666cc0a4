// The editor run (see editor_run.h).
#include "outgoing/editor_run.h"

#include <memory>

#include "config/config_loader.h"
#include "platform/file_charset.h"
#include "platform/locale.h"

namespace kobs {

namespace {

// The geta mark, Shift-JIS 0x81 0xAC: what stands for a character Shift-JIS lacks.
constexpr char kGetaMark[] = "\x81\xAC";

bool terminalIsUtf8(const Config& config) {
  if (config.encoding == TerminalEncoding::kUtf8) return true;
  return config.encoding == TerminalEncoding::kAuto && localeIsUtf8();
}

// Quoted for the shell: whatever the path holds, the shell sees one word.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote cannot stand inside single quotes, so each one closes the word, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''"; else out.push_back(c);
  }
  out += "'";
  return out;
}

// The file's bytes, or nothing (exists false) when it cannot be read.
std::string readIfPresent(Env& env, const std::string& path, bool* exists) {
  std::string bytes;
  *exists = env.fileExists(path) && readWholeFile(env, path, &bytes).isOk();
  // A read that failed partway may have left some bytes behind; they must not pass for the file's
  // contents.
  if (!*exists) bytes.clear();
  return bytes;
}

// Puts new contents in place of the file's in one rename: the file is as before or as
// after, never half written.
Status replaceContents(Env& env, const std::string& path, const std::string& bytes) {
  std::string work = path + ".kbw";
  // A work file left by an interrupted run would otherwise stand in the way of kCreateNew.
  if (env.fileExists(work)) env.removeFile(work);
  std::unique_ptr<File> file;
  if (Status st = env.openFile(work, OpenMode::kCreateNew, &file); !st) return st;
  Status st = file->writeAt(0, bytes.data(), bytes.size());
  // Synced and closed before the rename, so that the final name never refers to contents still
  // unwritten.
  if (st) st = file->sync();
  file.reset();
  if (st) st = env.renameFile(work, path);
  if (!st) env.removeFile(work);
  return st;
}

// Drops at most one final 0x1A and caps the length so that the cast cannot overflow. A file
// holding only 0x1A gives 0, which editAndQueue treats as an empty message.
int32_t sizeWithoutEndMark(const std::string& bytes) {
  size_t n = bytes.size();
  if (n > 0 && bytes[n - 1] == 0x1A) --n;
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(n);
}

enum class LostAnswer { kEditAgain, kSendWithMark, kGiveUp };

// Needs at least one lost line, since it names the first. Any answer but the first two choices
// gives up.
LostAnswer askAboutLostCharacters(Console& console, const SjisText& text) {
  std::string question = "line " + std::to_string(text.lostLines.front()) +
                         ": no Shift-JIS form; e edit again, s send with " + kGetaMark + ", q quit";
  switch (console.askChoice(question, "esq")) {
    case 1: return LostAnswer::kEditAgain;
    case 2: return LostAnswer::kSendWithMark;
    default: return LostAnswer::kGiveUp;
  }
}

}  // namespace

std::string editorCommandLine(ComposeContext& context, const std::string& path) {
  return editorCommand(context.config, context.env) + " " + shellQuoted(context.env.hostPath(path));
}

EditorRun runEditor(ComposeContext& context, const std::string& path, EditPurpose purpose) {
  Env& env = context.env;
  EditorRun run;
  const std::string command = editorCommandLine(context, path);
  // Checked before the file is touched, so a refusal leaves it as it was; 99 bytes pass, 100 do
  // not.
  if (command.size() > kEditorCommandMaximum) {
    run.message = "editor command too long";
    return run;
  }

  bool existed = false;
  const std::string before = readIfPresent(env, path, &existed);
  bool convert = terminalIsUtf8(context.config);
  // An empty file needs no rewriting, but convert stays true so that what the user types is still
  // taken back into Shift-JIS. A lossy kAnyFile clears convert and is edited in its own bytes.
  if (convert && !before.empty()) {
    Utf8Text forEditor = convertToUtf8Text(before);
    convert = forEditor.lossless || purpose == EditPurpose::kMessage;
    if (convert && !replaceContents(env, path, forEditor.text)) {
      run.message = "can't write";
      return run;
    }
  }
  const std::string backup = path + ".bak";
  // Noted before the editor runs, because afterwards the two kinds of backup cannot be told apart.
  const bool backupExisted = env.fileExists(backup);
  auto putBack = [&]() {
    if (existed) replaceContents(env, path, before); else env.removeFile(path);
  };

  std::string after;
  for (;;) {
    int status = context.console.runProgram(command);
    // 126 and 127 are the shell's statuses for a command it cannot execute or cannot find. Other
    // nonzero statuses still count as a run.
    if (status == -1 || status == 126 || status == 127) {
      putBack();
      run.message = "can't run editor";
      return run;
    }
    run.started = true;
    bool present = false;
    after = readIfPresent(env, path, &present);
    if (!present || !convert) break;
    SjisText back = convertToSjisText(after, kGetaMark);
    LostAnswer answer = back.lostLines.empty() ? LostAnswer::kSendWithMark : askAboutLostCharacters(context.console, back);
    // The file still holds the user's UTF-8 text, so the editor reopens it with the edits intact.
    if (answer == LostAnswer::kEditAgain) continue;
    if (answer == LostAnswer::kGiveUp) {
      putBack();
      run.givenUp = true;
      run.message = "not sent";
      if (!backupExisted && env.fileExists(backup)) env.removeFile(backup);
      return run;
    }
    // From here on after is Shift-JIS like before, which the comparison below depends on.
    after = back.text;
    if (!replaceContents(env, path, after)) {
      putBack();
      run.message = "can't write";
      return run;
    }
    break;
  }
  // The backup is the editor's only when this run made it; the user's own stays.
  if (!backupExisted && env.fileExists(backup)) env.removeFile(backup);
  run.changed = after != before;
  run.size = sizeWithoutEndMark(after);
  return run;
}

}  // namespace kobs
