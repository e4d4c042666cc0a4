// The process-wide console: which Terminal receives output, and printf-style formatting.
#include "platform/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/locale.h"

namespace kobs {

namespace {
Terminal* g_console = nullptr;
}

bool charsetIsUtf8(Charset charset) {
  return charset == Charset::kUtf8 || (charset == Charset::kAuto && localeIsUtf8());
}

Terminal& console() { return g_console ? *g_console : hostTerminal(); }

void consoleWrite(std::string_view text) { console().write(text); }

namespace {

// Formats into `small` when the text fits (most of the program's lines do), else into a
// buffer of the text's size; calls `use` with the text. Spares a line printed on the
// console the string that would only carry it there.
template <typename Use>
void formatWith(const char* format, va_list args, Use use) {
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n <= 0) return use(std::string_view());
  if (static_cast<size_t>(n) < sizeof small) return use(std::string_view(small, static_cast<size_t>(n)));
  std::string large(static_cast<size_t>(n), '\0');
  // The terminating null goes where the string keeps its own.
  std::vsnprintf(large.data(), large.size() + 1, format, args);
  use(std::string_view(large));
}

}  // namespace

std::string formatTextV(const char* format, va_list args) {
  std::string s;
  formatWith(format, args, [&](std::string_view text) { s.assign(text); });
  return s;
}

std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = formatTextV(format, args);
  va_end(args);
  return s;
}

void consolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatWith(format, args, [](std::string_view text) { consoleWrite(text); });
  va_end(args);
}

void reportError(std::string_view text) {
  std::string line = "kobs: ";
  line.append(text);
  line.push_back('\n');
  console().writeError(line);
}

void Terminal::writeError(std::string_view text) {
  flush();
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(2, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // standard error is gone; there is nowhere else to say it
    }
    done += static_cast<size_t>(w);
  }
}

// The PC-98 console's own sequences: the default full-screen forms of every Terminal.
void Terminal::clearScreen() { write("\x1b[2J"); }
void Terminal::clearToEndOfLine() { write("\x1b[K"); }
void Terminal::moveCursor(int column, int line) { write(formatText("\x1b[%d;%dH", line, column)); }
void Terminal::showCursor(bool visible) { write(visible ? "\x1b[>5l" : "\x1b[>5h"); }

void Terminal::setAttribute(uint16_t attribute) {
  // The attribute's colour bits are blue 1, green 2, red 4; the escape codes count red 1,
  // green 2, blue 4.
  int colour = attribute & 7;
  int ansi = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
  std::string s = "\x1b[0";
  if (attribute & 0x08) s += ";1";
  if (attribute & 0x100) s += ";5";
  if (attribute & 0x200) s += ";7";
  if (attribute & 0x400) s += ";4";
  s += formatText(";%dm", 30 + ansi);
  write(s);
}

void Terminal::scrollLines(int top, int bottom, int count) {
  if (top > bottom || count == 0) return;
  std::string s = formatText("\x1b[%d;%dr", top, bottom);
  if (count > 0) {
    s += formatText("\x1b[%d;1H", bottom);
    for (int i = 0; i < count; ++i) s += "\n";
  } else {
    s += formatText("\x1b[%d;1H", top);
    for (int i = 0; i < -count; ++i) s += "\x1bM";
  }
  s += "\x1b[r";
  write(s);
}

bool Terminal::setScreenLines(int lines) {
  write(lines == 20 ? "\x1b[>3h" : "\x1b[>3l");
  return true;
}

void Terminal::writeDiagnostic(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

ScopedConsole::ScopedConsole(Terminal* terminal) : previous_(g_console) { g_console = terminal; }
ScopedConsole::~ScopedConsole() { g_console = previous_; }

}  // namespace kobs
