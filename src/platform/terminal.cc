// The process-wide console: which Terminal receives output, and printf-style formatting.
#include "platform/terminal.h"

#include <cstdio>
#include <vector>

namespace kobs {

namespace {
Terminal* g_console = nullptr;
}

Terminal& console() { return g_console ? *g_console : hostTerminal(); }

void consoleWrite(std::string_view text) { console().write(text); }

std::string formatTextV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<size_t>(n));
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
  std::string s = formatTextV(format, args);
  va_end(args);
  consoleWrite(s);
}

ScopedConsole::ScopedConsole(Terminal* terminal) : previous_(g_console) { g_console = terminal; }
ScopedConsole::~ScopedConsole() { g_console = previous_; }

}  // namespace kobs
