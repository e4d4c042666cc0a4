// The settings file reader. Lines are read as fgets read them, with each value's own byte
// limit, so an over-long value is cut at its size and the rest of its line is then taken
// as a key line of its own (and skipped unless it happens to be a key). Nothing here may
// index past what was read: NUL bytes end a line's text, as they ended a C string.
#include "config/config_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/buffered_io.h"
#include "platform/dos_path.h"
#include "platform/locale.h"
#include "platform/terminal.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// Line limits: the buffer sizes of the settings less the terminator.
constexpr size_t kKeyLineBytes = 79;
constexpr size_t kShortTextBytes = 39;
constexpr size_t kLongTextBytes = 99;
constexpr size_t kAnnouncementLines = 50;

// The text of a line as a C string sees it: up to its first zero byte.
std::string_view cText(const std::string& line) {
  size_t nul = line.find('\0');
  return std::string_view(line).substr(0, nul == std::string::npos ? line.size() : nul);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && equalsIgnoringAsciiCase(text.substr(0, word.size()), word);
}

// atoi as the settings use it: leading blanks skipped, digits up to the first other byte.
// Clamped so that a run of digits cannot overflow.
int32_t settingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// How the value lines of a key are read.
enum class KeyKind {
  kText,
  kDirectory,
  kNumber,
  kPageHeight,
  kYesNo,
  kTerminal,
  kEncoding,
  kLogEncoding,
  kSignatures,
  kQuoting,
  kAnnouncements
};

struct KeyEntry {
  const char* name;
  KeyKind kind;
  size_t bytes;  // the value line's limit (text keys)
  std::string Config::*text;
  bool Config::*flag;
};

constexpr size_t kKeyLength = 4;  // "#log" and every other key

constexpr KeyEntry kKeys[] = {
    {"#log", KeyKind::kDirectory, kShortTextBytes, &Config::logDir, nullptr},
    {"#usr", KeyKind::kDirectory, kShortTextBytes, &Config::userDir, nullptr},
    {"#upl", KeyKind::kDirectory, kShortTextBytes, &Config::uploadDir, nullptr},
    {"#tmp", KeyKind::kDirectory, kShortTextBytes, &Config::tempDir, nullptr},
    {"#prf", KeyKind::kDirectory, kShortTextBytes, &Config::profileDir, nullptr},
    {"#mcr", KeyKind::kDirectory, kShortTextBytes, &Config::macroDir, nullptr},
    {"#edt", KeyKind::kText, kShortTextBytes, &Config::editor, nullptr},
    {"#def", KeyKind::kText, kShortTextBytes, &Config::defaultUser, nullptr},
    {"#prm", KeyKind::kText, kShortTextBytes, &Config::menuPrompt, nullptr},
    {"#mes", KeyKind::kText, kLongTextBytes, &Config::closingTemplate, nullptr},
    {"#dom", KeyKind::kText, kKeyLineBytes, &Config::mailDomain, nullptr},
    {"#sig", KeyKind::kSignatures, kLongTextBytes, nullptr, nullptr},
    {"#inc", KeyKind::kQuoting, kLongTextBytes, nullptr, nullptr},
    {"#max", KeyKind::kNumber, kKeyLineBytes, nullptr, nullptr},
    {"#lin", KeyKind::kPageHeight, kKeyLineBytes, nullptr, nullptr},
    {"#trm", KeyKind::kTerminal, kKeyLineBytes, nullptr, nullptr},
    {"#enc", KeyKind::kEncoding, kKeyLineBytes, nullptr, nullptr},
    {"#lgc", KeyKind::kLogEncoding, kKeyLineBytes, nullptr, nullptr},
    {"#cpw", KeyKind::kYesNo, kKeyLineBytes, nullptr, &Config::askPassword},
    {"#ksh", KeyKind::kYesNo, kKeyLineBytes, nullptr, &Config::translateKeys},
    {"#reg", KeyKind::kYesNo, kKeyLineBytes, nullptr, &Config::mailBySeparator},
    {"#new", KeyKind::kYesNo, kKeyLineBytes, nullptr, &Config::markNewBoards},
    {"#tim", KeyKind::kYesNo, kKeyLineBytes, nullptr, &Config::showClock},
    {"#top", KeyKind::kYesNo, kKeyLineBytes, nullptr, &Config::attributionFirst},
    {"#gma", KeyKind::kYesNo, kKeyLineBytes, nullptr, &Config::generalMailbox},
    {"#gmr", KeyKind::kYesNo, kKeyLineBytes, nullptr, &Config::showGeneralMailbox},
    {"#ann", KeyKind::kAnnouncements, kKeyLineBytes, nullptr, nullptr},
};

static_assert([] {
  for (const KeyEntry& k : kKeys) {
    if (std::string_view(k.name).size() != kKeyLength || k.name[0] != '#') return false;
    for (char c : std::string_view(k.name).substr(1)) if (c < 'a' || c > 'z') return false;
  }
  return true;
}(), "every key is '#' and three small letters");

// The keys a user's own settings file may give; every other key is a line of no key there.
bool isUserKey(const KeyEntry& k) {
  return k.text == &Config::editor || k.kind == KeyKind::kSignatures || k.kind == KeyKind::kQuoting ||
         k.flag == &Config::attributionFirst || k.flag == &Config::showGeneralMailbox;
}

const KeyEntry* findKey(std::string_view line, bool userKeysOnly) {
  // Every key is '#' and three small letters: most lines are none, and are told so at
  // once; the others are lowered once and compared whole.
  if (line.size() != kKeyLength || line[0] != '#') return nullptr;
  char lowered[kKeyLength];
  for (size_t i = 0; i < kKeyLength; ++i) {
    char c = line[i];
    lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // As numbers, so that the comparison is one instruction (a fuzzer sees the keys' values
  // in it, as it saw them in a memcmp).
  static_assert(kKeyLength == sizeof(uint32_t));
  uint32_t key;
  std::memcpy(&key, lowered, sizeof key);
  for (const KeyEntry& k : kKeys) {
    uint32_t name;
    std::memcpy(&name, k.name, sizeof name);
    if (key == name) return userKeysOnly && !isUserKey(k) ? nullptr : &k;
  }
  return nullptr;
}

// A template line: read into the setting and trimmed; a missing line keeps the setting.
void readTemplate(SequentialReader& in, std::string& line, std::string* setting) {
  if (in.readLine(&line, kLongTextBytes)) *setting = trimmed(line);
}

// Reads the value lines of a key through `line`, the buffer its key line was read into.
void readValue(SequentialReader& in, const KeyEntry& key, Config* config, std::string& line) {
  switch (key.kind) {
    case KeyKind::kText:
      if (in.readLine(&line, key.bytes)) {
        config->*key.text = trimmed(line);
        if (key.text == &Config::editor) config->editorSet = true;
      }
      break;
    case KeyKind::kDirectory:
      // File names are put right behind a directory, so one given without its separator
      // would become a prefix of every name ("store" + "notefile.kob") instead.
      if (in.readLine(&line, key.bytes)) config->*key.text = withTrailingSeparator(trimmed(line));
      break;
    case KeyKind::kSignatures:
      for (std::string& s : config->signatures) readTemplate(in, line, &s);
      break;
    case KeyKind::kQuoting:
      for (std::string& s : config->quoting) readTemplate(in, line, &s);
      break;
    case KeyKind::kNumber:
      // No value line converts as no digits.
      in.readLine(&line, key.bytes);
      config->maxArticleBytes = settingNumber(cText(line));
      break;
    case KeyKind::kPageHeight: {
      in.readLine(&line, key.bytes);
      int64_t height = static_cast<int64_t>(settingNumber(cText(line))) - 2;
      config->pageHeight = static_cast<int32_t>(height < 5 ? 5 : height);
      config->pageHeightSet = true;
      break;
    }
    case KeyKind::kYesNo:
      // Not trimmed: a leading blank makes the value match nothing.
      if (in.readLine(&line, key.bytes)) {
        std::string_view v = cText(line);
        if (startsWithIgnoringCase(v, "no")) {
          config->*key.flag = false;
        } else if (startsWithIgnoringCase(v, "yes")) {
          config->*key.flag = true;
        }
      }
      break;
    case KeyKind::kTerminal:
      if (in.readLine(&line, key.bytes)) {
        std::string_view v = cText(line);
        if (startsWithIgnoringCase(v, "pc98")) {
          config->terminal = TerminalKind::kPc98;
        } else if (startsWithIgnoringCase(v, "dumb")) {
          config->terminal = TerminalKind::kDumb;
        }
      }
      break;
    case KeyKind::kEncoding:
      if (in.readLine(&line, key.bytes)) {
        std::string v = trimmed(line);
        if (equalsIgnoringAsciiCase(v, "sjis") || equalsIgnoringAsciiCase(v, "shift_jis")) {
          config->encoding = TerminalEncoding::kSjis;
        } else if (equalsIgnoringAsciiCase(v, "utf8") || equalsIgnoringAsciiCase(v, "utf-8")) {
          config->encoding = TerminalEncoding::kUtf8;
        } else if (equalsIgnoringAsciiCase(v, "auto")) {
          config->encoding = TerminalEncoding::kAuto;
        }
      }
      break;
    case KeyKind::kLogEncoding:
      // A value that names none of the forms leaves the setting as it was.
      if (in.readLine(&line, key.bytes)) parseLogEncoding(trimmed(line), &config->logEncoding);
      break;
    case KeyKind::kAnnouncements:
      config->announcementHeaders.clear();
      while (config->announcementHeaders.size() < kAnnouncementLines && in.readLine(&line, key.bytes)) {
        config->announcementHeaders.push_back(trimmed(line));
        if (config->announcementHeaders.back().empty()) break;
      }
      break;
  }
}

void readSettings(SequentialReader& in, Config* config, bool userKeysOnly = false) {
  std::string line;
  while (in.readLine(&line, kKeyLineBytes)) {
    trimLine(line);
    if (const KeyEntry* key = findKey(line, userKeysOnly)) readValue(in, *key, config, line);
  }
}

// A settings file is read through a buffer of its own size, up to 16 KiB: most are a few
// hundred bytes.
constexpr uint64_t kSettingsBuffer = 1 << 14;

SequentialReader settingsReader(File& file) {
  uint64_t size = 0;
  if (!file.size(&size)) size = kSettingsBuffer;
  return SequentialReader(&file, 0, static_cast<size_t>(std::min(size + 1, kSettingsBuffer)));
}

}  // namespace

void readSettingsFrom(File& file, Config* config) {
  SequentialReader in = settingsReader(file);
  readSettings(in, config);
}

namespace {

bool readSettingsInto(Env& env, const std::string& path, Config* config, bool userKeysOnly = false) {
  std::unique_ptr<File> file;
  if (!env.openFile(path, OpenMode::kRead, &file)) return false;
  SequentialReader in = settingsReader(*file);
  readSettings(in, config, userKeysOnly);
  return true;
}

}  // namespace

bool readSettingsFile(Env& env, const std::string& path, Config* config) {
  return readSettingsInto(env, path, config);
}

bool loadUserSettings(Env& env, const std::string& path, Config* config) {
  // Only the user's own five keys are keys here: any other key line, and the value line
  // after it, are each read as a line of no key, so a user key right behind another key
  // still takes effect.
  return readSettingsInto(env, path, config, true);
}

std::string configPathBesideProgram(const std::string& programPath) {
  size_t sep = lastPathSeparator(programPath);
  size_t nameStart = (sep == std::string::npos) ? 0 : sep + 1;
  std::string path = programPath;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) {
    dot = path.size();
    path += '.';
  }
  if (dot > nameStart && (path[dot - 1] == 'v' || path[dot - 1] == 'V')) {
    return path.substr(0, dot - 1) + ".cfg";
  }
  return path.substr(0, dot + 1) + "cfg";
}

bool checkDirectory(Env& env, const std::string& dir, const std::string& keyName) {
  std::string name = dir + "kobstemp.tmp";
  std::unique_ptr<File> file;
  // Made new and owner-only: a link placed under the name is removed, never followed.
  (void)env.removeFile(name);
  if (!env.openFile(name, OpenMode::kCreateNew, &file)) {
    consolePrintf("Error %s\n   -> %s\n", keyName.c_str(), dir.c_str());
    return false;
  }
  file.reset();
  env.removeFile(name);
  return true;
}

bool loadConfig(Env& env, Config* config, const std::string& programPath) {
  if (!readSettingsInto(env, "kobs.cfg", config)) {
    std::string program = env.executablePath();
    if (program.empty()) program = programPath;
    if (!program.empty()) readSettingsInto(env, configPathBesideProgram(program), config);
  }
  if (config->encoding == TerminalEncoding::kAuto) {
    config->encoding = localeIsUtf8() ? TerminalEncoding::kUtf8 : TerminalEncoding::kSjis;
  }
  return checkDirectory(env, config->logDir, "#LOG") && checkDirectory(env, config->userDir, "#USR") &&
         checkDirectory(env, config->uploadDir, "#UPL") && checkDirectory(env, config->tempDir, "#TMP") &&
         checkDirectory(env, config->profileDir, "#PRF") && checkDirectory(env, config->macroDir, "#MCR");
}

std::string editorCommand(const Config& config, Env& env) {
  if (!config.editor.empty()) return config.editor;
  std::string visual = env.environmentVariable("VISUAL");
  if (!visual.empty()) return visual;
  std::string editor = env.environmentVariable("EDITOR");
  if (!editor.empty()) return editor;
  return "vi";
}

}  // namespace kobs
