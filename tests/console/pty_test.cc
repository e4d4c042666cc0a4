// The console on a real pseudo-terminal. The test binary runs itself again as the child
// on the terminal's far side (KOBS_PTY_CHILD names the scene it plays, before any test
// runs); the test reads and types on the master side and looks at the terminal's
// settings, which the master shares with the child's side.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "support/pty_child.h"

namespace kobs {
namespace {

// ---- The child's scenes ------------------------------------------------------------------

std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

Config childConfig() {
  Config config;
  config.terminal = envOr("KOBS_PTY_TRM", "dumb") == "pc98" ? TerminalKind::kPc98 : TerminalKind::kDumb;
  config.translateKeys = envOr("KOBS_PTY_KSH", "no") == "yes";
  std::string enc = envOr("KOBS_PTY_ENC", "auto");
  config.encoding = enc == "sjis" ? TerminalEncoding::kSjis
                    : enc == "utf8" ? TerminalEncoding::kUtf8
                                    : TerminalEncoding::kAuto;
  return config;
}

void say(const std::string& text) {
  consoleWrite(text);
  console().flush();
}

std::string hex(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += formatText("%02x", c);
  return out;
}

int playScene(const std::string& scene) {
  installInterruptHandlers();
  Config config = childConfig();
  {
    Console con(config, Env::host());
    if (scene == "keys") {
      // Reports every key until q or the end of input (Ctrl-C, SIGTERM).
      say("READY\n");
      for (int k = con.readKey(); k != kKeyEndOfInput && k != 'q'; k = con.readKey()) {
        say(formatText("K%d\n", k));
      }
      say(con.inputEnded() ? "ENDED\n" : "END\n");
    } else if (scene == "prompt") {
      // A Japanese prompt, its first character split across two writes.
      say("\x93");
      say("\xfa\x96\x7b: ");
      say("READY\n");
      EditBuffer buffer{20, ""};
      std::string text = con.editLine(buffer);
      say("\nT:" + hex(text) + "\n");
    } else if (scene == "screen") {
      con.clearScreen();
      con.moveCursor(5, 3);
      con.putText("x");
      con.setCursor(0);
      say("READY\n");
      con.readKey();
      con.setAttribute(kAttrStatus);
      con.scrollLines(3, 22, 1);
      con.scrollLines(3, 22, -2);
      say("DRAWN\n");
      con.readKey();
    } else if (scene == "dialogues") {
      // Every dialogue, one after the other, on whatever input there is.
      EditBuffer buffer{20, ""};
      std::string line = con.editLine(buffer);
      std::string name;
      con.promptLine(name, "Name: ");
      HiddenText password = con.readHidden("Password: ");
      int yes = con.askYesNo("Sure?");
      int choice = con.askChoice("Save", "aoq");
      int clock = con.waitKeyWithClock();
      say(formatText("\nR:%s|%s|%s|%d|%d|%d|%d\n", line.c_str(), name.c_str(),
                     password.text().c_str(), yes, choice, clock, con.inputEnded() ? 1 : 0));
    } else if (scene == "named") {
      // A prompt and the line editor on one line, as the import asks for its log.
      say("log file name : ");
      EditBuffer buffer{40, ""};
      std::string text = con.editLine(buffer);
      say("\nT:" + text + "\n");
    } else if (scene == "prompt line") {
      // The bottom-line prompt of the full screen.
      std::string text;
      con.promptLine(text, "Name: ");
      say("\nT:" + text + "\n");
    } else if (scene == "abort") {
      say("READY\n");
      con.readKey();
      std::abort();  // the emergency hook must give the terminal back
    }
  }
  say("DONE\n");
  finishInterruption();
  return 0;
}

[[maybe_unused]] const int kChildScene = [] {
  const char* scene = std::getenv("KOBS_PTY_CHILD");
  if (scene) ::_exit(playScene(scene));
  return 0;
}();

// ---- The test's side ---------------------------------------------------------------------

// A scene of this binary played on a new pseudo-terminal.
class PtyChild : public testing::PtyChild {
 public:
  explicit PtyChild(const std::string& scene, const std::vector<std::string>& env = {})
      : testing::PtyChild("/proc/self/exe", {"kobs_tests"}, withScene(scene, env)) {}

 private:
  static std::vector<std::string> withScene(const std::string& scene, std::vector<std::string> env) {
    env.insert(env.begin(), "KOBS_PTY_CHILD=" + scene);
    return env;
  }
};

// Runs a scene with standard input and output on pipes: writes input, closes it, and
// answers everything the child wrote (empty if it did not end within 10 seconds).
std::string runOnPipes(const std::string& scene, const std::string& input) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return "";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[1]);
    ::close(out[0]);
    ::setenv("KOBS_PTY_CHILD", scene.c_str(), 1);
    ::setenv("KOBS_PTY_TRM", "pc98", 1);
    ::setenv("TERM", "dumb", 1);
    ::execl("/proc/self/exe", "kobs_tests", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ssize_t w = ::write(in[1], input.data(), input.size());
  (void)w;
  ::close(in[1]);
  std::string output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    struct pollfd p = {out[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      output.clear();
      break;
    }
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    ssize_t r = ::read(out[0], buf, sizeof buf);
    if (r <= 0) break;
    output.append(buf, static_cast<size_t>(r));
  }
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return output;
}

TEST(PipeConsole, DialoguesRunFromAScriptAndEndWhenItCloses) {
  struct Case {
    std::string input;
    std::string results;
  };
  for (const Case& c : std::vector<Case>{
           // A whole script, with Unix and DOS line ends.
           {"first\nkobs\r\nsecret\nyq!", "R:first|kobs|secret|1|3|1|0"},
           // The pipe closes early: each dialogue takes its cancelling answer.
           {"fir", "R:fir|||0|3|0|1"},
           {"", "R:|||0|3|0|1"}}) {
    std::string output = runOnPipes("dialogues", c.input);
    EXPECT_NE(output.find(c.results + "\n"), std::string::npos) << c.input << ": " << output;
    EXPECT_NE(output.find("DONE\n"), std::string::npos) << output;
  }
}

void expectSameSettings(const struct termios& a, const struct termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(0, std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc));
}

TEST(PtyConsole, RawWhileRunningAndRestoredAfterANormalEnd) {
  PtyChild child("keys");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitFor("READY\r\n"));  // "\n" still returns the carriage
  struct termios raw = child.settings();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);  // Ctrl-C still interrupts
  EXPECT_NE(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & ICRNL, 0u);  // Enter arrives as 13
  child.type("a");
  ASSERT_TRUE(child.waitFor("K97\r\n"));
  EXPECT_EQ(child.output().find("aK97"), std::string::npos);  // no echo
  child.type("\r");
  ASSERT_TRUE(child.waitFor("K13\r\n"));
  child.type("q");
  ASSERT_TRUE(child.waitFor("DONE"));
  int status = child.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expectSameSettings(child.settings(), child.initialSettings());
}

TEST(PtyConsole, RestoredAfterInterruptingSignals) {
  struct Case {
    const char* name;
    bool byKey;  // Ctrl-C typed, or the signal sent
    int signal;
  };
  for (const Case& c : {Case{"ctrl-c", true, SIGINT}, Case{"SIGTERM", false, SIGTERM},
                        Case{"SIGHUP", false, SIGHUP}}) {
    PtyChild child("keys");
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor("READY\r\n")) << c.name;
    if (c.byKey) {
      child.type("\x03");
    } else {
      ::kill(child.pid(), c.signal);
    }
    // The key read ends as the end of input and the console unwinds in order.
    EXPECT_TRUE(child.waitFor("ENDED\r\nDONE")) << c.name << ": " << child.output();
    int status = child.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << " " << status;
    expectSameSettings(child.settings(), child.initialSettings());
  }
}

TEST(PtyConsole, RestoredAfterAFatalSignal) {
  PtyChild child("abort");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitFor("READY\r\n"));
  EXPECT_EQ(child.settings().c_lflag & ECHO, 0u);
  child.type("x");
  int status = child.finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  expectSameSettings(child.settings(), child.initialSettings());
}

TEST(PtyConsole, CtrlZGivesTheShellItsKeyboardUntilTheProgramContinues) {
  PtyChild child("keys");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitFor("READY\r\n"));
  child.type("\x1a");
  int status = 0;
  pid_t got = 0;
  for (int i = 0; i < 1000 && got == 0; ++i) {
    got = ::waitpid(child.pid(), &status, WUNTRACED | WNOHANG);
    if (got == 0) ::usleep(10000);
  }
  ASSERT_EQ(got, child.pid());
  ASSERT_TRUE(WIFSTOPPED(status));
  expectSameSettings(child.settings(), child.initialSettings());
  ::kill(child.pid(), SIGCONT);
  child.type("a");
  ASSERT_TRUE(child.waitFor("K97\r\n")) << child.output();
  EXPECT_EQ(child.settings().c_lflag & (ECHO | ICANON), 0u);
  child.type("q");
  EXPECT_TRUE(child.waitFor("DONE"));
  child.finish();
}

TEST(PtyConsole, TodaysKeysArriveAsPc98Codes) {
  struct Case {
    std::string bytes;
    int code;
  };
  const std::vector<Case> plain = {{"\x1b[A", 11}, {"\x1b[B", 10}, {"\x1b[C", 12}, {"\x1b[D", 8},
                                   {"\x1bOA", 11}, {"\x1bOB", 10}, {"\x1bOC", 12}, {"\x1bOD", 8},
                                   {"\x7f", 8}, {"\x1b", 27}};
  const std::vector<Case> translated = {{"\x1b<", 8}, {"\x1b>", 12}, {"\x1b^", 11}, {"\x1b_", 10},
                                        {"\x1b[A", 11}};
  for (bool ksh : {false, true}) {
    PtyChild child("keys", {ksh ? "KOBS_PTY_KSH=yes" : "KOBS_PTY_KSH=no"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor("READY\r\n"));
    for (const Case& c : ksh ? translated : plain) {
      child.type(c.bytes);
      EXPECT_TRUE(child.waitFor(formatText("K%d\r\n", c.code))) << ksh << " " << c.code << ": " << child.output();
    }
    child.type("q");
    child.finish();
  }
}

TEST(PtyConsole, JapanesePromptInTheTerminalsCharacterSet) {
  const std::string sjis = "\x93\xfa\x96\x7b: READY";
  const std::string utf8 = "\xe6\x97\xa5\xe6\x9c\xac: READY";  // nichi hon
  struct Case {
    std::vector<std::string> env;
    std::string shown;
  };
  for (const Case& c : std::vector<Case>{
           {{"LC_ALL=C.UTF-8"}, utf8},
           {{"LC_ALL=C.UTF-8", "KOBS_PTY_ENC=sjis"}, sjis},
           {{"LC_ALL=C", "KOBS_PTY_ENC=utf8"}, utf8},
           {{"LC_ALL=C"}, sjis}}) {
    PtyChild child("prompt", c.env);
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(child.waitFor("READY")) << child.output();
    EXPECT_EQ(child.output().substr(0, c.shown.size()), c.shown) << c.env.back();
    child.type("\r");
    child.finish();
  }
}

TEST(PtyConsole, TypedJapaneseBecomesShiftJisAndOneBackspaceTakesIt) {
  PtyChild child("prompt", {"LC_ALL=C.UTF-8"});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitFor("READY\r\n"));
  // nichi hon, Backspace (DEL), Enter: the text keeps the two Shift-JIS bytes of nichi.
  child.type("\xe6\x97\xa5\xe6\x9c\xac\x7f\r");
  ASSERT_TRUE(child.waitFor("T:93fa\r\n")) << child.output();
  // The echo came back as UTF-8, and the Backspace took back both columns of hon.
  EXPECT_NE(child.output().find("\xe6\x97\xa5\xe6\x9c\xac\b \b\b \b"), std::string::npos);
  child.finish();
}

TEST(PtyConsole, FullScreenSequencesComeFromTerminfo) {
  {
    PtyChild child("screen", {"KOBS_PTY_TRM=pc98", "TERM=xterm"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor("READY"));
    // xterm's entry: clear=\E[H\E[2J, cup=\E[%i%p1%d;%p2%dH, civis=\E[?25l.
    const std::string drawn = "\x1b[H\x1b[2J\x1b[3;5Hx\x1b[?25l";
    EXPECT_EQ(child.output().substr(0, drawn.size()), drawn) << child.output();
    child.type("x");
    ASSERT_TRUE(child.waitFor("DRAWN"));
    // sgr0, rev, setaf 1 (red); then csr, cup, ind (a line feed, which the terminal driver
    // sends as CR LF) or ri twice, and the whole 25-line screen as the scroll region again.
    const std::string attributes = "\x1b(B\x1b[m\x1b[7m\x1b[31m";
    const std::string up = "\x1b[3;22r\x1b[22;1H\r\n\x1b[1;25r";
    const std::string down = "\x1b[3;22r\x1b[3;1H\x1bM\x1bM\x1b[1;25r";
    EXPECT_NE(child.output().find(attributes + up + down + "DRAWN"), std::string::npos) << child.output();
    child.type("x");
    child.finish();
    // On the way out the cursor is shown again (cnorm ends in \E[?25h).
    EXPECT_NE(child.output().find("\x1b[?25h", drawn.size()), std::string::npos) << child.output();
  }
  {
    // A terminal that cannot address its screen gets the dumb console.
    PtyChild child("screen", {"KOBS_PTY_TRM=pc98", "TERM=dumb"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor("READY"));
    EXPECT_EQ(child.output().substr(0, 4), "\r\nxR") << child.output();
    child.type("x");
    EXPECT_TRUE(child.waitFor("DRAWN"));
    EXPECT_NE(child.output().find("READY\r\nDRAWN"), std::string::npos) << child.output();
    child.type("x");
    child.finish();
  }
}

TEST(PtyConsole, AfterCtrlZAndFgThePromptAndTheTextTypedAreShownAgain) {
  struct Case {
    const char* scene;
    std::vector<std::string> env;
    std::string prompt;  // as first drawn
    std::string redraw;  // how the line begins when drawn again
  };
  // xterm's entry: cup=\E[%i%p1%d;%p2%dH, el=\E[K; the page follows the terminal's 25
  // lines, so the prompt line is line 25.
  for (const Case& c : std::vector<Case>{
           {"named", {}, "log file name : ", "\rlog file name : "},
           {"prompt line", {"KOBS_PTY_TRM=pc98", "TERM=xterm"}, "Name: ", "\r\x1b[25;1H\x1b[KName: "}}) {
    SCOPED_TRACE(c.scene);
    PtyChild child(c.scene, c.env);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor(c.prompt));
    child.type("abX\x7f");
    ASSERT_TRUE(child.waitFor("X\b \b"));
    child.type("\x1a");
    ASSERT_TRUE(child.waitStopped());
    expectSameSettings(child.settings(), child.initialSettings());
    ::kill(child.pid(), SIGCONT);
    // The line again from its start, without the erased X, and raw keys once more.
    ASSERT_TRUE(child.waitFor(c.redraw)) << child.output();
    ASSERT_TRUE(child.waitFor("ab")) << child.output();
    EXPECT_EQ(child.unseenOutput().find('X'), std::string::npos) << child.output();
    EXPECT_EQ(child.settings().c_lflag & (ECHO | ICANON), 0u);
    child.type("c\r");
    ASSERT_TRUE(child.waitFor("T:abc\r\n")) << child.output();
    EXPECT_TRUE(child.waitFor("DONE"));
    child.finish();
  }
}

}  // namespace
}  // namespace kobs
