// The terminal: the one way out to the screen and the one way in from the keyboard.
//
// Every text the program prints goes through consoleWrite() (or consolePrintf()), which
// hands it to the process's Terminal. Texts inside the program are Shift-JIS; the host
// terminal converts them for a UTF-8 screen. Tests install their own Terminal with
// ScopedConsole to capture output and script input.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace kobs {

// The character set of the screen and keyboard. The program's texts are Shift-JIS (CP932);
// a UTF-8 terminal gets them converted both ways. kAuto asks the locale.
enum class Charset { kAuto, kSjis, kUtf8 };
// True when the character set is UTF-8, kAuto by asking the locale.
bool charsetIsUtf8(Charset charset);

class Terminal {
 public:
  static constexpr int kEndOfInput = -1;

  virtual ~Terminal() = default;
  // Writes Shift-JIS text; "\n" ends a line (the terminal driver returns the carriage).
  virtual void write(std::string_view text) = 0;
  virtual void flush() = 0;
  // Waits for the next input byte; kEndOfInput once input has ended.
  virtual int readByte() = 0;
  // True when a byte arrives within timeoutMs (0: only what is already there).
  virtual bool byteWaiting(int timeoutMs) = 0;
  // True once a read has met the end of input.
  virtual bool inputEnded() const = 0;
  // True when standard input and output are a real terminal.
  virtual bool isInteractive() const = 0;

  // The character set of the screen and keyboard (the host converts for UTF-8).
  virtual void setCharset(Charset) {}
  // Writes a diagnostic that no screen of the program defines (a store error, a log that
  // is a directory) to standard error, after the screen output written so far, so that
  // scripts can tell the two apart. The host converts it as it converts the screen text.
  virtual void writeError(std::string_view text);
  // Raw keyboard while at least one caller holds it: no echo, no line buffering, Enter
  // gives 13; "\n" still returns the carriage and Ctrl-C still interrupts. Calls nest.
  virtual void enterRawMode() {}
  virtual void leaveRawMode() {}
  // Around another program that gets the terminal (an editor, a shell command): the
  // keyboard's settings found at the start and the screen's plain attributes and visible
  // cursor come back before it starts, and raw mode returns after it. Calls pair up.
  virtual void suspendForChild() {}
  virtual void resumeAfterChild() {}

  // Full-screen operations, used only when canAddressScreen(). The forms given here write
  // the escape sequences of the PC-98 console (which tests capture); the host terminal
  // takes its sequences from the terminal's terminfo entry instead.
  virtual bool canAddressScreen() const { return true; }
  // Clears the screen, cursor to line 1 column 1.
  virtual void clearScreen();
  // Clears from the cursor to the end of its line.
  virtual void clearToEndOfLine();
  // Lines and columns count from 1.
  virtual void moveCursor(int column, int line);
  virtual void showCursor(bool visible);
  // Bits 0-3 colour (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 yellow,
  // 7 white, 8-15 bright), bit 8 blink, bit 9 reverse, bit 10 underline.
  virtual void setAttribute(uint16_t attribute);
  // Moves lines top..bottom up by count (down when negative); freed lines are blank.
  virtual void scrollLines(int top, int bottom, int count);
  // Switches to 20 or 25 text lines; false when the terminal's size cannot be set.
  virtual bool setScreenLines(int lines);

  // The screen's size; false when it is not known (a pipe, a test's terminal).
  virtual bool screenSize(int* /*columns*/, int* /*lines*/) { return false; }
  // What the keyboard sends for the keys beyond the cursor keys, where the terminal's
  // description says (empty when unknown); the console also knows the common forms.
  struct KeySequences {
    std::string pageUp, pageDown, home, end;
  };
  virtual KeySequences keySequences() { return {}; }
  // A note for the user that no screen of the program's shows: standard error.
  virtual void writeDiagnostic(std::string_view text);
};

// The process's terminal: the host terminal unless a test has installed another.
Terminal& console();

// The one console output function.
void consoleWrite(std::string_view text);
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One diagnostic line on standard error: "kobs: " + text + line end.
void reportError(std::string_view text);
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatTextV(const char* format, va_list args);

// Installs a terminal for the lifetime of this object (tests, and the host start-up).
class ScopedConsole {
 public:
  explicit ScopedConsole(Terminal* terminal);
  ~ScopedConsole();
  ScopedConsole(const ScopedConsole&) = delete;
  ScopedConsole& operator=(const ScopedConsole&) = delete;

 private:
  Terminal* previous_;
};

// The terminal of the real host, on standard input and output.
Terminal& hostTerminal();

}  // namespace kobs
