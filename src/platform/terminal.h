// The terminal: the one way out to the screen and the one way in from the keyboard.
//
// Every text the program prints goes through consoleWrite() (or consolePrintf()), which
// hands it to the process's Terminal. Texts inside the program are Shift-JIS; the host
// terminal converts them for a UTF-8 screen. Tests install their own Terminal with
// ScopedConsole to capture output and script input.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace kobs {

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
};

// The process's terminal: the host terminal unless a test has installed another.
Terminal& console();

// The one console output function.
void consoleWrite(std::string_view text);
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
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
