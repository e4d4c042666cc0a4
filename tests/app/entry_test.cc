// The command-line rules and the mode dispatch, watched through a context that records
// which mode ran with which argument.
#include "app/entry.h"

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/modes.h"
#include "platform/signals.h"
#include "support/fake_terminal.h"

namespace kobs {
namespace {

// Feeds parsed command lines to dispatchMode and checks which mode it picks, without running a
// real one. The context overrides the mode methods so that each appends one string, a letter for
// the mode and its argument, to calls and answers a status. One comparison of calls therefore
// covers mode, argument and order together. Setting failing to such a string makes that call
// answer 1. The interruption test has its own context, which raises SIGINT to see the import loop
// stop between two logs.
class RecordingContext final : public ModeContext {
 public:
  RecordingContext(Env& env, Config& config) : ModeContext(env, config) {}
  std::vector<std::string> calls;
  std::string failing;  // the call that answers status 1
  int runReader(const std::string& id) override { return record("v:" + id); }
  int registerUser(const std::string& id) override { return record("a:" + id); }
  int importLogFile(const std::string& path) override { return record("l:" + path); }
  int expireAndRebuild(const std::string& date) override { return record("d:" + date); }
  int writeSelectiveReadList() override { return record("u"); }

 private:
  int record(const std::string& call) {
    calls.push_back(call);
    return call == failing ? 1 : 0;
  }
};

TEST(ModeDispatch, CommandLines) {
  // calls lists what the context must have recorded, in order; usage says that the line must be
  // refused with the usage screen instead. So "r" alone gives the same call as "d", while "r now"
  // records nothing and ends with status 1.
  struct Case { std::vector<std::string> args; std::vector<std::string> calls; bool usage; } cases[] = {
      {{}, {"v:DEFAULT"}, false},
      {{"PCS12345"}, {"v:PCS12345"}, false},
      {{"v"}, {"v:DEFAULT"}, false},
      {{"V"}, {}, true},  // letters are case-sensitive
      {{"v", "PCS00002"}, {"v:PCS00002"}, false},
      {{"a"}, {"a:DEFAULT"}, false},
      {{"a", "PCS00002"}, {"a:PCS00002"}, false},
      {{"d"}, {"d:00/00/00"}, false},
      {{"d", "92/12/06"}, {"d:92/12/06"}, false},
      {{"r"}, {"d:00/00/00"}, false},
      {{"r", "now"}, {}, true},
      {{"u"}, {"u"}, false},
      {{"l"}, {}, false},
      {{"l", "a.log", "b.log", "c.log"}, {"l:a.log", "l:b.log", "l:c.log"}, false},
      {{"lx", "a", "b"}, {"l:a", "l:b"}, false},
      {{"log", "x"}, {"l:x"}, false},
      {{"x", "a", "b"}, {}, true},
      {{"x"}, {}, true},
      {{"", "a"}, {}, true},
      // An argument longer than 79 characters is taken whole.
      {{"l", std::string(200, 'p') + ".log"}, {"l:" + std::string(200, 'p') + ".log"}, false},
      {{std::string(100, 'I')}, {"v:" + std::string(100, 'I')}, false},
  };
  for (const Case& c : cases) {
    testing::CapturedConsole out;
    Config config;
    config.defaultUser = "DEFAULT";
    RecordingContext context(Env::host(), config);
    std::vector<std::string> args = {"kobs"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // args starts with the program name, so its size is what main would get as argc: 1 for a bare
    // "kobs".
    int status = dispatchMode(context, parseCommandLine(args), static_cast<int>(args.size()));
    std::string shown = args.size() > 1 ? args[1] : "(none)";
    EXPECT_EQ(context.calls, c.calls) << shown;
    EXPECT_EQ(status, c.usage ? 1 : 0) << shown;
    // Checks both directions: a refused line must print something, and an accepted one must print
    // nothing.
    EXPECT_EQ(!out.output().empty(), c.usage) << shown;
  }
}

TEST(ModeDispatch, StatusOfTheMode) {
  for (const char* mode : {"v", "a", "d", "r", "u"}) {
    Config config;
    RecordingContext context(Env::host(), config);
    dispatchMode(context, parseCommandLine({"kobs", mode}), 2);
    ASSERT_EQ(context.calls.size(), 1u) << mode;
    // The first dispatch finds out how the call is spelled, such as "d:00/00/00" for "d"; making
    // that string the failing one lets the second dispatch answer 1. The assertion above guards
    // the index.
    context.failing = context.calls[0];
    EXPECT_EQ(dispatchMode(context, parseCommandLine({"kobs", mode}), 2), 1) << mode;
  }
  // A log that fails does not stop the logs after it, and the run ends with status 1.
  Config config;
  RecordingContext context(Env::host(), config);
  context.failing = "l:a.log";
  EXPECT_EQ(dispatchMode(context, parseCommandLine({"kobs", "l", "a.log", "b.log"}), 4), 1);
  EXPECT_EQ(context.calls, (std::vector<std::string>{"l:a.log", "l:b.log"}));
}

TEST(ModeDispatch, EmptyDefaultUserLeavesTheIdToTheLogin) {
  testing::CapturedConsole out;
  Config config;
  RecordingContext context(Env::host(), config);
  dispatchMode(context, parseCommandLine({"kobs"}), 1);
  EXPECT_EQ(context.calls, (std::vector<std::string>{"v:"}));
}

TEST(ModeDispatch, InterruptionStopsTheImportAfterTheCurrentLog) {
  class InterruptedImport final : public ModeContext {
   public:
    using ModeContext::ModeContext;
    std::vector<std::string> imported;
    int importLogFile(const std::string& path) override {
      imported.push_back(path);
      // raise returns only after the handler has run, so the request is already noted when this
      // method returns. Without the installed handlers the signal would end the test program.
      std::raise(SIGINT);  // the user presses Ctrl-C while this log is read
      return 0;
    }
  };
  installInterruptHandlers();
  // The request is shared by the whole process. It is cleared here so that an earlier one cannot
  // stop the first log, and again below so that it does not reach later tests.
  clearInterrupt();
  Config config;
  InterruptedImport context(Env::host(), config);
  dispatchMode(context, parseCommandLine({"kobs", "l", "a.log", "b.log"}), 4);
  EXPECT_TRUE(interruptRequested());
  clearInterrupt();
  EXPECT_EQ(context.imported, (std::vector<std::string>{"a.log"}));
}

}  // namespace
}  // namespace kobs
