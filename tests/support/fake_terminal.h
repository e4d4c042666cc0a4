// A Terminal for tests: records everything written and plays back scripted input bytes.
// Install it with ScopedConsole for the duration of a test.
#pragma once

#include <deque>
#include <string>

#include "platform/terminal.h"

namespace kobs::testing {

class FakeTerminal final : public Terminal {
 public:
  explicit FakeTerminal(std::string input = "") { feed(input); }

  void feed(const std::string& bytes) {
    for (char c : bytes) input_.push_back(static_cast<unsigned char>(c));
  }
  const std::string& output() const { return output_; }
  void clearOutput() { output_.clear(); }

  void write(std::string_view text) override { output_.append(text); }
  void flush() override {}
  int readByte() override {
    if (input_.empty()) {
      ended_ = true;
      return kEndOfInput;
    }
    int c = input_.front();
    input_.pop_front();
    return c;
  }
  bool byteWaiting(int) override { return !input_.empty(); }
  bool inputEnded() const override { return ended_; }
  bool isInteractive() const override { return interactive_; }
  // Plays a keyboard on a real terminal instead of a pipe.
  void setInteractive(bool on) { interactive_ = on; }

 private:
  std::deque<int> input_;
  std::string output_;
  bool ended_ = false;
  bool interactive_ = false;
};

// Installs a FakeTerminal for as long as it lives.
class CapturedConsole {
 public:
  explicit CapturedConsole(std::string input = "") : terminal_(std::move(input)), scope_(&terminal_) {}
  FakeTerminal& terminal() { return terminal_; }
  const std::string& output() const { return terminal_.output(); }

 private:
  FakeTerminal terminal_;
  ScopedConsole scope_;
};

}  // namespace kobs::testing
