// The console sink and the sink that keeps messages (see message_sink.h).
#include "console/message_sink.h"

#include <cstdarg>

#include "platform/terminal.h"

namespace kobs {

namespace {

// Printf-style messages are formatted once, then go through the virtual report either straight to
// the console or into a list held until taken.
class ConsoleMessages final : public MessageSink {
 public:
  void report(std::string_view message) override { consoleWrite(message); }
};

}  // namespace

void MessageSink::reportf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatTextV(format, args);
  va_end(args);
  report(text);
}

MessageSink& consoleMessages() {
  static ConsoleMessages sink;
  return sink;
}

void KeptMessages::report(std::string_view message) {
  // "a\r\n" is kept as "a"; a message of line ends alone still adds an empty entry.
  std::string text(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  messages_.push_back(std::move(text));
}

std::vector<std::string> KeptMessages::take() {
  // The swap empties messages_, so the next call returns only later messages.
  std::vector<std::string> out;
  out.swap(messages_);
  return out;
}

}  // namespace kobs
