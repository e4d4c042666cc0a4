// A Terminal that is a terminal emulator (libvterm) of a fixed size, for screen tests: the
// program's output goes through the UTF-8 conversion of today's screens into the emulator,
// and the test reads back the grid of characters and attributes the user would see.
// Keys are scripted as with FakeTerminal.
#pragma once

#include <deque>
#include <string>

#include "platform/charset.h"
#include "platform/terminal.h"

struct VTerm;
struct VTermScreen;

namespace kobs::testing {

class VtermScreen final : public Terminal {
 public:
  VtermScreen(int lines, int columns);
  ~VtermScreen() override;
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(const std::string& keys);
  // Changes the emulator's size and raises the flag SIGWINCH raises.
  void resize(int lines, int columns);
  // Pretends to be a keyboard: the console then drops type-ahead and shows the clock.
  void setInteractive(bool interactive) { interactive_ = interactive; }
  // Answers "no key yet" to this many waits that give a timeout, then the queued keys.
  void holdKeysFor(int waits) { heldWaits_ = waits; }
  int timedWaits() const { return timedWaits_; }

  // Everything written since the last call (bytes as the program sent them).
  std::string takeOutput();

  // The line's text as it stands on the screen (UTF-8, a wide character once), lines and
  // columns counted from 1; columns `from` to `to`.
  std::string text(int line, int from = 1, int to = 80) const;
  // The one character at a cell, UTF-8; "" for the right half of a wide character.
  std::string cell(int line, int column) const;
  bool reversed(int line, int column) const;
  bool underlined(int line, int column) const;
  bool red(int line, int column) const;

  void write(std::string_view text) override;
  void flush() override {}
  int readByte() override;
  bool byteWaiting(int timeoutMs) override;
  bool inputEnded() const override { return ended_; }
  bool isInteractive() const override { return interactive_; }
  bool screenSize(int* columns, int* lines) override;
  void writeDiagnostic(std::string_view text) override { diagnostics_.append(text); }
  const std::string& diagnostics() const { return diagnostics_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int lines_, columns_;
  Cp932ToUtf8 encoder_;
  std::deque<int> input_;
  std::string output_;
  std::string diagnostics_;
  bool ended_ = false;
  bool interactive_ = false;
  int heldWaits_ = 0;
  int timedWaits_ = 0;
};

}  // namespace kobs::testing
