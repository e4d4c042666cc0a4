// The reader on a real pseudo-terminal, full screen in a UTF-8 locale: Japanese typed as
// UTF-8 is stored as Shift-JIS, other programs (the editor, the shell command) get the
// terminal in its normal mode, Ctrl-C in the editor ends only the editor, and the
// terminal's settings after the session equal those before.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/board_fixture.h"
#include "support/kobs_run.h"
#include "support/pty_child.h"
#include "support/reader_fixture.h"

namespace kobs::testing {
namespace {

// kobs on a pseudo-terminal in the sandbox, full screen in a UTF-8 locale.
class PtyReader : public PtyChild {
 public:
  PtyReader(KobsSandbox& box, const std::string& editor)
      : PtyChild(KOBS_BINARY, {"kobs", "abcd1234"},
                 {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=xterm", "VISUAL=", "EDITOR=" + editor,
                  "HOME=" + box.dir().path()},
                 box.dir().path()) {}
};

// A page's prompt once the pager waits for its key: the prompt, its blanks and the cursor
// put behind it. The pager drops a key typed before that, as type-ahead.
std::string pagePrompt(const std::string& prompt) {
  return prompt + "       \x1b[25;" + std::to_string(prompt.size() + 1) + "H";
}

void expectSameSettings(const struct termios& a, const struct termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(0, std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc));
}

// Waits for the board list and opens its first board.
void openFirstBoard(PtyReader& kobs) {
  ASSERT_TRUE(kobs.waitFor(pagePrompt("BOARD>> "))) << kobs.output();
  kobs.type("\r");
  ASSERT_TRUE(kobs.waitFor(pagePrompt("NOTES>> "))) << kobs.output();
}

// The settings of a new pseudo-terminal, as kobs's was before kobs changed it (read from a
// terminal of its own, since kobs may have set raw mode before the test first looks).
struct termios newTerminalSettings() {
  int master = -1, slave = -1;
  struct termios t {};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    ::tcgetattr(master, &t);
    ::close(slave);
    ::close(master);
  }
  return t;
}

// Ends the reader with Ctrl-D: it exits with status 0 and the terminal is as before it.
void leave(PtyReader& kobs) {
  kobs.type("\x04");
  int status = kobs.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << kobs.output();
  expectSameSettings(kobs.settings(), newTerminalSettings());
}

class ReaderPtyTest : public ::testing::Test {
 protected:
  ReaderPtyTest() {
    box.write("log/notefile.kob", catalogLine("sig.test", "sigtst", ' ', "Test board"));
    box.write("log/sigtsti.kob", indexLine(false, 1, "95/03/07", "xyz00001", 0, "Memory"));
    box.write("log/sigtstn.kob", noteLine(false, 1, 0, "95/03/07", "xyz00001", 7, 0, "Jiro"));
    box.write("log/sigtstr.kob", "Hello\r\n");
    box.write("usr/userfile.kob", userFileLine("abcd1234", ' ', "Taro", "usr\\abcd1234"));
    // The full-screen console in the locale's character set.
    box.writeConfig("#log\r\nlog\\\r\n#usr\r\nusr\\\r\n#upl\r\nupl\\\r\n#tmp\r\ntmp\\\r\n#prf\r\nprf\\\r\n#mcr\r\nmcr\\\r\n"
                    "#trm\r\npc98\r\n#cpw\r\nno\r\n#sig\r\n\r\n\r\n");
  }
  KobsSandbox box;
};

TEST_F(ReaderPtyTest, ChildrenGetTheNormalTerminalAndJapaneseIsStoredAsShiftJis) {
  // The editor records the terminal's settings it was given, then inserts "日本" (UTF-8).
  box.write("ed.sh", "stty -a > editor-stty.txt\nsed -i -e \"1s/^/$(printf '\\346\\227\\245\\346\\234\\254')/\" \"$1\"\n");
  PtyReader kobs(box, "sh ed.sh");
  openFirstBoard(kobs);
  if (::testing::Test::HasFatalFailure()) return;
  // m: a mail with a Japanese subject typed in UTF-8 ("件名").
  kobs.type("mxyz00001\r");
  ASSERT_TRUE(kobs.waitFor("Subject:")) << kobs.output();
  kobs.type("\xe4\xbb\xb6\xe5\x90\x8d\r");
  ASSERT_TRUE(kobs.waitFor("message queued")) << kobs.output();
  ASSERT_TRUE(kobs.waitFor(pagePrompt("NOTES>> "))) << kobs.output();
  // !: the shell command sees the terminal as a shell leaves it.
  kobs.type("!stty -a > shell-stty.txt\r");
  ASSERT_TRUE(kobs.waitFor("\xe3\x81\x8f\xe3\x81\xa0\xe3\x81\x95\xe3\x81\x84"));  // "...ください" in UTF-8
  kobs.type(" ");
  ASSERT_TRUE(kobs.waitFor(pagePrompt("NOTES>> "))) << kobs.output();
  leave(kobs);

  EXPECT_EQ(box.read("usr/abcd1234.kob"), "postmail\r\nxyz00001\r\n\x8c\x8f\x96\xbc\r\nupl\\00000upl\r\n");
  EXPECT_EQ(box.read("upl/00000upl").substr(0, 6), "\x93\xfa\x96\x7b\r\n");
  // What the children saw: a terminal that echoes and edits lines, as before kobs.
  for (const char* file : {"editor-stty.txt", "shell-stty.txt"}) {
    SCOPED_TRACE(file);
    std::string stty = " " + box.read(file);
    for (const char* word : {" icanon", " echo ", " icrnl"}) EXPECT_NE(stty.find(word), std::string::npos) << stty;
  }
}

TEST_F(ReaderPtyTest, CtrlCInTheEditorEndsOnlyTheEditor) {
  // The trap is set before the marker, so a Ctrl-C typed once the marker shows always
  // ends the editor (within its next second), whatever it is running then.
  box.write("ed.sh", "trap 'exit 130' INT; echo EDITING; while :; do sleep 1; done\n");
  PtyReader kobs(box, "sh ed.sh");
  openFirstBoard(kobs);
  if (::testing::Test::HasFatalFailure()) return;
  kobs.type("w");
  ASSERT_TRUE(kobs.waitFor("EDITING")) << kobs.output();
  kobs.type("\x03");
  ASSERT_TRUE(kobs.waitFor("not queued")) << kobs.output();
  // The key that ends the reader waits for the prompt: one typed before it is type-ahead.
  ASSERT_TRUE(kobs.waitFor(pagePrompt("NOTES>> "))) << kobs.output();
  leave(kobs);
  EXPECT_FALSE(box.exists("usr/abcd1234.kob"));
}

TEST_F(ReaderPtyTest, ASuspendedShellCommandStopsTheReaderWithIt) {
  PtyReader kobs(box, "true");
  openFirstBoard(kobs);
  if (::testing::Test::HasFatalFailure()) return;
  // The command stops itself, as an editor does on Ctrl-Z (with SIGSTOP: the test's
  // terminal session has no shell, so a SIGTSTP would be discarded); the reader stops with
  // it, and both go on when they are continued as a shell's fg does.
  kobs.type("!kill -STOP $$; echo RESUMED\r");
  ASSERT_TRUE(kobs.waitStopped());
  ::kill(-kobs.pid(), SIGCONT);
  ASSERT_TRUE(kobs.waitFor("RESUMED")) << kobs.output();
  kobs.type(" ");
  ASSERT_TRUE(kobs.waitFor(pagePrompt("NOTES>> "))) << kobs.output();
  leave(kobs);
}

}  // namespace
}  // namespace kobs::testing
