// Handing the terminal to another program: the terminal leaves raw mode and the reader's
// screen before the child starts and takes them back after it, on the small screen with
// the 25-line mode around the child; the child's exit status comes back.
#include <gtest/gtest.h>

#include "console/console.h"
#include "support/fake_terminal.h"
#include "support/pass_through_env.h"

namespace kobs {
namespace {

using testing::CapturedConsole;

// Records what the terminal was like while the command ran.
class WatchingEnv final : public testing::PassThroughEnv {
 public:
  explicit WatchingEnv(testing::FakeTerminal& terminal) : terminal_(terminal) {}
  int runCommand(const std::string& command) override {
    commands.push_back(command);
    suspendedWhileRunning = terminal_.suspended();
    outputBefore = terminal_.output();
    return status;
  }
  std::vector<std::string> commands;
  int suspendedWhileRunning = -1;
  std::string outputBefore;
  int status = 0;

 private:
  testing::FakeTerminal& terminal_;
};

TEST(ChildHandOver, TheChildRunsOnTheHandedOverTerminalAndItComesBack) {
  CapturedConsole captured;
  WatchingEnv env(captured.terminal());
  Config config;
  config.terminal = TerminalKind::kPc98;
  config.pageHeight = 18;  // the small screen: 20 lines for the reader, 25 for the child
  config.encoding = TerminalEncoding::kSjis;
  Console console(config, env);
  ASSERT_TRUE(console.smallScreen());
  env.status = 3;
  EXPECT_EQ(console.runProgram("vi 'x'"), 3);
  EXPECT_EQ(env.commands, std::vector<std::string>{"vi 'x'"});
  EXPECT_EQ(env.suspendedWhileRunning, 1);
  EXPECT_EQ(captured.terminal().suspended(), 0);
  EXPECT_EQ(captured.terminal().resumes(), 1);
  // Before the child: the cursor shown and the 25-line mode; after it: 20 lines, hidden.
  EXPECT_NE(env.outputBefore.find("\x1b[>5l"), std::string::npos);
  EXPECT_NE(env.outputBefore.find("\x1b[>3l"), std::string::npos);
  std::string after = captured.output().substr(env.outputBefore.size());
  EXPECT_NE(after.find("\x1b[>3h"), std::string::npos);
  EXPECT_NE(after.find("\x1b[>5h"), std::string::npos);
}

TEST(ChildHandOver, AChildThatCannotStartIsAnswered) {
  CapturedConsole captured;
  WatchingEnv env(captured.terminal());
  Config config;
  Console console(config, env);
  env.status = -1;
  EXPECT_EQ(console.runProgram("x"), -1);
  EXPECT_EQ(captured.terminal().suspended(), 0);
}

}  // namespace
}  // namespace kobs
