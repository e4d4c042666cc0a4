// Running a command through the shell: its exit status, and the interrupt and suspend
// keys reaching only the child while it runs (kobs ignores them meanwhile, the child does
// not).
#include <gtest/gtest.h>

#include <csignal>

#include "platform/env.h"

namespace kobs {
namespace {

TEST(RunCommand, AnswersTheExitStatus) {
  EXPECT_EQ(Env::host().runCommand("exit 0"), 0);
  EXPECT_EQ(Env::host().runCommand("exit 7"), 7);
  EXPECT_EQ(Env::host().runCommand("/no/such/program 2>/dev/null"), 127);
}

TEST(RunCommand, InterruptKeysReachTheChildButNeverTheProgram) {
  // SIGINT and SIGQUIT at their default action would end this test binary, SIGTSTP stop it.
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  EXPECT_EQ(Env::host().runCommand("kill -INT $PPID; kill -QUIT $PPID; kill -TSTP $PPID; exit 5"), 5);
  // The child's own Ctrl-C ends it as usual.
  EXPECT_EQ(Env::host().runCommand("kill -INT $$; exit 0"), 128 + SIGINT);
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

}  // namespace
}  // namespace kobs
