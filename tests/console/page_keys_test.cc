// Today's page keys: Page Up, Page Down, Home and End arrive as keys of their own, in the
// common ESC [ forms and as the terminal's description gives them; no dialogue takes them
// for characters.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/terminal.h"

namespace kobs {
namespace {

// A scripted keyboard whose description names its own sequences for the page keys.
class DescribedKeyboard final : public Terminal {
 public:
  explicit DescribedKeyboard(const std::string& keys) {
    for (char c : keys) input_.push_back(static_cast<unsigned char>(c));
  }
  void write(std::string_view text) override { output.append(text); }
  void flush() override {}
  int readByte() override {
    if (input_.empty()) return kEndOfInput;
    int c = input_.front();
    input_.pop_front();
    return c;
  }
  bool byteWaiting(int) override { return !input_.empty(); }
  bool inputEnded() const override { return input_.empty(); }
  bool isInteractive() const override { return false; }
  KeySequences keySequences() override { return {"\x1b[25~", "\x1b[26~", "\x1b[27~", "\x1b[28~"}; }

  std::string output;

 private:
  std::deque<int> input_;
};

std::vector<int> keysOf(const std::string& bytes) {
  DescribedKeyboard keyboard(bytes);
  ScopedConsole scope(&keyboard);
  Config config;
  config.terminal = TerminalKind::kDumb;
  config.encoding = TerminalEncoding::kSjis;
  Console console(config, Env::host());
  std::vector<int> keys;
  for (int key = console.readKey(); key != kKeyEndOfInput; key = console.readKey()) keys.push_back(key);
  return keys;
}

TEST(PageKeys, CommonFormsAndTheDescribedOnes) {
  EXPECT_EQ(keysOf("\x1b[5~\x1b[6~\x1b[1~\x1b[7~\x1b[H\x1bOH\x1b[4~\x1b[8~\x1b[F\x1bOF"),
            (std::vector<int>{kKeyPageUp, kKeyPageDown, kKeyHome, kKeyHome, kKeyHome, kKeyHome, kKeyEnd, kKeyEnd,
                              kKeyEnd, kKeyEnd}));
  EXPECT_EQ(keysOf("\x1b[25~\x1b[26~\x1b[27~\x1b[28~"),
            (std::vector<int>{kKeyPageUp, kKeyPageDown, kKeyHome, kKeyEnd}));
  // Other sequences stay Escape; the cursor keys keep their codes.
  EXPECT_EQ(keysOf("\x1b[2~\x1b[1;5C\x1b[A\x1bOB"), (std::vector<int>{kKeyEscape, kKeyEscape, kKeyUp, kKeyDown}));
}

TEST(PageKeys, AreNoCharactersOfTypedText) {
  DescribedKeyboard keyboard("a\x1b[5~" "b\r" "p\x1b[6~w\r");
  ScopedConsole scope(&keyboard);
  Config config;
  config.terminal = TerminalKind::kDumb;
  config.encoding = TerminalEncoding::kSjis;
  Console console(config, Env::host());
  EditBuffer buffer{10, ""};
  EXPECT_EQ(console.editLine(buffer), "ab");
  HiddenText password = console.readHidden("Password:");
  EXPECT_EQ(password.text(), "pw");
}

}  // namespace
}  // namespace kobs
