// The console's screen operations, key decoding and dialogues (see console.h).
//
// Must stay true: a dialogue never loops once readKey has answered kKeyEndOfInput; the
// password bytes live only in the HiddenText's own buffer.
#include "console/console.h"

#include <cctype>

#include "platform/signals.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// How long the rest of a key's escape sequence may take to arrive after its Escape. The
// bytes of one key press come in one burst; a lone Escape costs the user this much.
constexpr int kEscapeSequenceWaitMs = 30;
// How often the clock looks at the time while no key is waiting.
constexpr int kClockPollMs = 200;

const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

Charset charsetOf(TerminalEncoding encoding) {
  switch (encoding) {
    case TerminalEncoding::kSjis: return Charset::kSjis;
    case TerminalEncoding::kUtf8: return Charset::kUtf8;
    case TerminalEncoding::kAuto: break;
  }
  return Charset::kAuto;
}

void wipeBytes(std::string& s) {
  // Overwrite the whole allocation, through a volatile pointer so the stores stay.
  s.resize(s.capacity());
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

}  // namespace

void useTerminalCharset(const Config& config) { console().setCharset(charsetOf(config.encoding)); }

// ---- HiddenText ---------------------------------------------------------------------

HiddenText::HiddenText() { text_.reserve(64); }
HiddenText::~HiddenText() { wipe(); }
HiddenText::HiddenText(HiddenText&& other) noexcept : text_(std::move(other.text_)) {
  other.text_.clear();
}
HiddenText& HiddenText::operator=(HiddenText&& other) noexcept {
  if (this != &other) {
    wipe();
    text_.swap(other.text_);
    other.wipe();
  }
  return *this;
}
void HiddenText::wipe() { wipeBytes(text_); }
void HiddenText::append(char c) {
  if (text_.size() + 1 < text_.capacity()) text_.push_back(c);
}
void HiddenText::removeLast() {
  if (!text_.empty()) {
    text_.back() = 0;
    text_.pop_back();
  }
}

// ---- Console ------------------------------------------------------------------------

Console::Console(const Config& config, Env& env)
    : env_(env),
      terminal_(console()),
      translateKeys_(config.translateKeys),
      pageHeight_(config.pageHeight) {
  terminal_.setCharset(charsetOf(config.encoding));
  canBeFullScreen_ = config.terminal == TerminalKind::kPc98 && terminal_.canAddressScreen();
  fullScreen_ = canBeFullScreen_;
  smallScreenKind_ = fullScreen_ && pageHeight_ <= 18;
  pageHeightSet_ = config.pageHeightSet;
  configuredHeight_ = config.pageHeight;
  if (terminal_.isInteractive()) installResizeHandler();
  fitScreen();
  terminal_.enterRawMode();
}

Console::~Console() {
  terminal_.flush();
  terminal_.leaveRawMode();
}

bool Console::smallScreen() const { return smallScreenKind_; }

void Console::write(std::string_view text) { terminal_.write(text); }

void Console::clearScreen() {
  if (fullScreen_) terminal_.clearScreen(); else write("\n");
}

void Console::clearLine() {
  if (fullScreen_) terminal_.clearToEndOfLine(); else write("\n");
}

void Console::moveCursor(int column, int line) {
  if (fullScreen_) terminal_.moveCursor(column, line);
}

void Console::putText(std::string_view text) { write(text); }

void Console::setCursor(int shape) {
  if (fullScreen_) terminal_.showCursor(shape != 0);
}

void Console::setAttribute(uint16_t attribute) {
  if (fullScreen_) terminal_.setAttribute(attribute);
}

void Console::setRowAttribute(int row, int headerLines, uint16_t attribute) {
  if (row == pageHeight_ - headerLines - 1) attribute |= 0x400;
  setAttribute(attribute);
}

void Console::setLineMode(int lines) {
  if (!fullScreen_) return;
  terminal_.setScreenLines(lines);
  terminal_.clearScreen();
}

void Console::scrollLines(int top, int bottom, int count) {
  if (fullScreen_) terminal_.scrollLines(top, bottom, count);
}

// A terminal of at least 80 columns and 6 lines holds a full-screen page (5 rows and the
// prompt line); the page height is the terminal's lines - 1 unless #lin says otherwise, and
// never more than the terminal holds.
void Console::fitScreen() {
  constexpr int kLeastHeight = 5;
  fullScreen_ = canBeFullScreen_;
  pageHeight_ = configuredHeight_;
  int columns = 0, lines = 0;
  if (!terminal_.screenSize(&columns, &lines)) return;
  if (!pageHeightSet_) pageHeight_ = lines - 1 < kLeastHeight ? kLeastHeight : lines - 1;
  if (!canBeFullScreen_) return;
  std::string note;
  if (columns < 80 || lines < kLeastHeight + 1) {
    fullScreen_ = false;
    note = formatText("kobs: the terminal has %d columns and %d lines; pages are printed line by line "
                      "until it has at least 80 columns and %d lines.\n", columns, lines, kLeastHeight + 1);
  } else if (pageHeight_ + 1 > lines) {
    pageHeight_ = lines - 1;
    note = formatText("kobs: the terminal has %d lines; pages are %d lines high.\n", lines, pageHeight_);
  }
  if (!note.empty() && note != lastScreenNote_) terminal_.writeDiagnostic(note);
  lastScreenNote_ = note;
}

bool Console::followScreenSize() {
  if (!takeResize()) return false;
  int32_t height = pageHeight_;
  bool full = fullScreen_;
  fitScreen();
  return height != pageHeight_ || full != fullScreen_ || fullScreen_;
}

// ---- Keyboard -----------------------------------------------------------------------

bool Console::inputEnded() const { return terminal_.inputEnded() || interruptRequested(); }
bool Console::interrupted() const { return interruptRequested(); }

int Console::nextByte() {
  if (!pending_.empty()) {
    int b = pending_.front();
    pending_.pop_front();
    return b;
  }
  if (interruptRequested()) return kKeyEndOfInput;
  return terminal_.readByte();
}

bool Console::byteWaitingWithin(int timeoutMs) {
  if (!pending_.empty()) return true;
  if (interruptRequested()) return false;
  return terminal_.byteWaiting(timeoutMs);
}

bool Console::keyWaiting() { return byteWaitingWithin(0); }

int Console::readKey() { return readKey(translateKeys_); }

void Console::dropTypeAhead() {
  if (terminal_.isInteractive() && keyWaiting()) readKey(translateKeys_);
}

// The key of an escape sequence whose Escape and second byte have been read: the cursor
// keys (ESC [ A or ESC O A), Page Up and Down, Home and End in their common forms and as
// the terminal's description gives them. Any other control sequence (function keys,
// modified keys) is read to its end and yields Escape.
int Console::decodeEscapeSequence(int second) {
  std::string sequence = {static_cast<char>(kKeyEscape), static_cast<char>(second)};
  std::string parameters;
  int final = kKeyEndOfInput;
  while (byteWaitingWithin(kEscapeSequenceWaitMs)) {
    int c = nextByte();
    if (c == kKeyEndOfInput) break;
    sequence.push_back(static_cast<char>(c));
    if (second == '[' && c >= 0x20 && c <= 0x3F) {
      parameters.push_back(static_cast<char>(c));
      continue;
    }
    final = c;
    break;
  }
  if (final == kKeyEndOfInput) return kKeyEscape;
  Terminal::KeySequences keys = terminal_.keySequences();
  if (!keys.pageUp.empty() && sequence == keys.pageUp) return kKeyPageUp;
  if (!keys.pageDown.empty() && sequence == keys.pageDown) return kKeyPageDown;
  if (!keys.home.empty() && sequence == keys.home) return kKeyHome;
  if (!keys.end.empty() && sequence == keys.end) return kKeyEnd;
  if (parameters.empty()) {
    switch (final) {
      case 'A': return kKeyUp;
      case 'B': return kKeyDown;
      case 'C': return kKeyRight;
      case 'D': return kKeyLeft;
      case 'H': return kKeyHome;
      case 'F': return kKeyEnd;
      default: return kKeyEscape;
    }
  }
  if (final == '~') {
    if (parameters == "5") return kKeyPageUp;
    if (parameters == "6") return kKeyPageDown;
    if (parameters == "1" || parameters == "7") return kKeyHome;
    if (parameters == "4" || parameters == "8") return kKeyEnd;
  }
  return kKeyEscape;
}

int Console::readKey(bool shiftTranslation) {
  for (;;) {
    int b = nextByte();
    if (b == kKeyEndOfInput) return b;
    bool afterCarriageReturn = lastWasCarriageReturn_;
    lastWasCarriageReturn_ = b == '\r';
    if (b == 127) return kKeyBackspace;
    if (b == '\n' && !terminal_.isInteractive()) {
      // A script's line end is Enter; the LF of a CR LF pair is the same Enter.
      if (afterCarriageReturn) continue;
      return kKeyEnter;
    }
    if (b != kKeyEscape) return b;

    if (!byteWaitingWithin(kEscapeSequenceWaitMs)) return kKeyEscape;
    int second = nextByte();
    if (second == kKeyEndOfInput) return kKeyEscape;
    if (second == '[' || second == 'O') return decodeEscapeSequence(second);
    if (shiftTranslation) {
      switch (second) {
        case '<': return kKeyLeft;
        case '>': return kKeyRight;
        case '^': return kKeyUp;
        case '_': return kKeyDown;
        default: return kKeyEscape;  // the unknown second key is dropped
      }
    }
    // Without the translation the second key is a key of its own.
    pending_.push_front(second);
    lastWasCarriageReturn_ = false;
    return kKeyEscape;
  }
}

// ---- Dialogues ----------------------------------------------------------------------

const std::string& Console::editLine(EditBuffer& buffer) {
  std::string& text = buffer.text;
  putText(text);
  for (;;) {
    int key = readKey();
    if (key == kKeyEndOfInput || key == kKeyEnter) break;
    if (key == kKeyBackspace) {
      if (text.empty()) continue;
      write("\b \b");
      text.pop_back();
      // A double-byte character goes as a whole: it took two columns.
      if (!text.empty() && sjisByteType(text, static_cast<long>(text.size()) - 1) == kSjisLead) {
        write("\b \b");
        text.pop_back();
      }
    } else if (key == kKeyCtrlU) {
      for (size_t i = 0; i < text.size(); ++i) write("\b \b");
      text.clear();
    } else if (key >= 32 && key <= 255) {
      if (static_cast<int64_t>(text.size()) < buffer.maximum) {
        char c = static_cast<char>(key);
        text.push_back(c);
        write(std::string_view(&c, 1));
      }
    }
  }
  return text;
}

void Console::promptLine(std::string& text, std::string_view prompt) {
  moveCursor(1, pageHeight_ + 1);
  clearLine();
  putText(prompt);
  EditBuffer buffer;
  buffer.maximum = 79 - static_cast<int32_t>(prompt.size());
  if (buffer.maximum < 0) buffer.maximum = 0;
  buffer.text = text;
  setCursor(2);
  editLine(buffer);
  text = buffer.text;
  setCursor(0);
}

int Console::askYesNo(std::string_view question) {
  moveCursor(1, pageHeight_ + 1);
  clearLine();
  putText(question);
  putText(" (y/n) : ");
  setCursor(2);
  int result = 0;
  for (;;) {
    int key = readKey();
    if (key == kKeyEndOfInput) break;
    if (key == 'y' || key == 'Y') { result = 1; break; }
    if (key == 'n' || key == 'N') break;
  }
  setCursor(0);
  return result;
}

int Console::askChoice(std::string_view prompt, std::string_view letters) {
  moveCursor(1, pageHeight_ + 1);
  clearLine();
  putText(prompt);
  putText(" (");
  for (size_t i = 0; i < letters.size(); ++i) {
    if (i > 0) write("/");
    write(letters.substr(i, 1));
  }
  putText(") :");
  setCursor(2);
  int result = static_cast<int>(letters.size());  // the cancelling answer: the last letter
  while (!letters.empty()) {
    int key = readKey();
    if (key == kKeyEndOfInput) break;
    int chosen = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
      if (std::toupper(key) == std::toupper(static_cast<unsigned char>(letters[i]))) {
        chosen = static_cast<int>(i) + 1;
      }
    }
    if (chosen > 0) { result = chosen; break; }
  }
  setCursor(0);
  return result;
}

HiddenText Console::readHidden(std::string_view prompt) {
  HiddenText entry;
  write(prompt);
  for (;;) {
    int key = readKey();
    if (key == kKeyEndOfInput || key == kKeyEnter) {
      write("\n");
      break;
    }
    if (key > 255) continue;  // a page key is no character of a password
    if (key == kKeyBackspace && entry.size() > 0) {
      entry.removeLast();
    } else if (key == kKeyCtrlU) {
      entry.wipe();
    } else if (entry.size() < static_cast<size_t>(kHiddenMaximum)) {
      entry.append(static_cast<char>(key));
    }
  }
  return entry;
}

int Console::waitKeyWithClock() {
  std::string shown;
  if (!terminal_.isInteractive()) {
    // A script or pipe: waiting for its next byte is the wait for a key.
    if (keyWaiting()) return 1;
    int b = nextByte();
    if (b == kKeyEndOfInput) return 0;
    pending_.push_front(b);
    return 1;
  }
  while (!keyWaiting()) {
    if (inputEnded()) return 0;
    // A dumb terminal cannot put the clock in place; it would only fill the screen.
    if (fullScreen_) {
      LocalTime t = env_.localTime();
      std::string now = formatText(
          "%s %s %02d %02d:%02d:%02d %4d", kDayNames[(t.weekday % 7 + 7) % 7],
          kMonthNames[((t.month - 1) % 12 + 12) % 12], t.day, t.hour, t.minute, t.second, t.year);
      if (now != shown) {
        moveCursor(80 - static_cast<int>(now.size()), pageHeight_ + 1);
        putText(now);
        shown = now;
      }
    }
    if (byteWaitingWithin(kClockPollMs)) break;
  }
  return 1;
}

int Console::fileExists(const std::string& path) { return env_.anyFileMatches(path) ? 1 : 0; }

// ---- Other programs -----------------------------------------------------------------

void Console::handOverTerminal() {
  setCursor(2);
  if (smallScreen()) setLineMode(25);
  setAttribute(kAttrPlain);
  terminal_.suspendForChild();
}

void Console::takeBackTerminal() {
  takeBackKeyboard();
  takeBackScreen();
}

void Console::takeBackKeyboard() { terminal_.resumeAfterChild(); }

void Console::takeBackScreen() {
  if (smallScreen()) setLineMode(20);
  setCursor(0);
}

int Console::runProgram(const std::string& command) {
  TerminalHandOver handOver(*this);
  return env_.runCommand(command);
}

}  // namespace kobs
