// Where the lower layers (the notes store, the read marks, the user file) report what goes
// wrong while they work, such as a file that cannot be opened. They never print onto the
// screen themselves: the batch modes want each message printed as it stands, while the
// reader owns the screen and shows the messages on its status line instead.
//
// Must stay true: the console sink prints every message byte for byte as it is given, line
// end included, so the batch modes' output does not change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kobs {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // One message as it would be printed, with its line end ("Can't open 'x' file.\n").
  virtual void report(std::string_view message) = 0;
  // report() of a printf-formatted text.
  void reportf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The default sink of every lower layer: prints each message through the console.
MessageSink& consoleMessages();

// Keeps the messages for whoever shows them (the full-screen pager's status line): the last
// one, and all of them since they were last taken. Messages are kept without their final
// line end.
class KeptMessages final : public MessageSink {
 public:
  void report(std::string_view message) override;

  bool empty() const { return messages_.empty(); }
  // The last message kept since the last take; empty when there is none.
  std::string last() const { return messages_.empty() ? std::string() : messages_.back(); }
  // The messages kept since the last take, oldest first; forgets them.
  std::vector<std::string> take();

 private:
  std::vector<std::string> messages_;
};

}  // namespace kobs
