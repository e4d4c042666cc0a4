// A Terminal for tests: records everything written and plays back scripted input bytes.
// Install it with ScopedConsole for the duration of a test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace kobs::testing {

class FakeTerminal final : public Terminal {
 public:
  explicit FakeTerminal(std::string input = "") { feed(input); }

  void feed(const std::string& bytes) {
    for (char c : bytes) input_.push_back(static_cast<unsigned char>(c));
  }
  const std::string& output() const { return output_; }
  // What went to standard error.
  const std::string& errors() const { return errors_; }
  void clearOutput() { output_.clear(); }

  // How much of the output had been flushed at each flush: what a screen would have shown.
  const std::vector<size_t>& flushes() const { return flushes_; }
  // The marks of the progress bar drawn last that the screen showed at each flush (-1 at a
  // flush before any bar).
  std::vector<int> barMarksAtFlushes() const {
    const std::string back(78, '\b');
    std::vector<int> marks;
    for (size_t at : flushes_) {
      size_t bar = output_.rfind(back, at < back.size() ? 0 : at - back.size());
      if (bar == std::string::npos || bar + back.size() > at) {
        marks.push_back(-1);
        continue;
      }
      size_t start = bar + back.size();
      size_t end = output_.find_first_not_of('o', start);
      if (end == std::string::npos || end > at) end = at;
      marks.push_back(static_cast<int>(end - start));
    }
    return marks;
  }

  void write(std::string_view text) override { output_.append(text); }
  void flush() override { flushes_.push_back(output_.size()); }
  void writeError(std::string_view text) override { errors_.append(text); }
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
  void suspendForChild() override { ++suspended_; }
  void resumeAfterChild() override { --suspended_; ++resumes_; }
  // Hand-overs to another program not yet taken back, and those taken back.
  int suspended() const { return suspended_; }
  int resumes() const { return resumes_; }

 private:
  std::deque<int> input_;
  std::string output_;
  std::string errors_;
  std::vector<size_t> flushes_;
  bool ended_ = false;
  bool interactive_ = false;
  int suspended_ = 0;
  int resumes_ = 0;
};

// Installs a FakeTerminal for as long as it lives.
class CapturedConsole {
 public:
  explicit CapturedConsole(std::string input = "") : terminal_(std::move(input)), scope_(&terminal_) {}
  FakeTerminal& terminal() { return terminal_; }
  const std::string& output() const { return terminal_.output(); }
  const std::string& errors() const { return terminal_.errors(); }

 private:
  FakeTerminal terminal_;
  ScopedConsole scope_;
};

}  // namespace kobs::testing
