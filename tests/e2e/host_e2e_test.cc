// Whole runs of kobs as a user at a UTF-8 terminal meets them: log names in Japanese on the
// command line and at the prompt, a log whose name still holds the Shift-JIS bytes of a
// DOS disk, plain output when standard output is a pipe, and interrupts at a prompt that
// end the run there.
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/kobs_run.h"
#include "support/program_texts_expected.h"
#include "support/pty_child.h"

namespace kobs {
namespace {

using testing::KobsRunOptions;
using testing::KobsRunResult;
using testing::KobsSandbox;

// "ロ" "グ" and "無" "い", in UTF-8 and in Shift-JIS.
const std::string kLogUtf8 = "\xe3\x83\xad\xe3\x82\xb0.log";
const std::string kLogSjis = "\x83\x8d\x83\x4f.log";
const std::string kMissingUtf8 = "\xe7\x84\xa1\xe3\x81\x84.log";

std::string sampleLog() { return testing::readHostFile(KOBS_SOURCE_DIR "/demo/sample.log"); }

// A sandbox whose kobs.cfg leaves the terminal's character set to the locale.
void leaveCharsetToLocale(const KobsSandbox& box, const std::string& more = "") {
  std::string config = KobsSandbox::defaultConfig();
  config.erase(config.find("#enc\r\n"));
  box.writeConfig(config + more);
}

KobsRunOptions utf8Locale(const std::string& input = "") {
  KobsRunOptions options;
  options.environment["LC_ALL"] = "C.UTF-8";
  options.input = input;
  return options;
}

std::string piling(const std::string& name) { return "\nPiling up notes from log file '" + name + "'....\n"; }

// The store an import of the sample log under a plain ASCII name leaves, and its summary:
// every other way of naming the same log must give the same.
struct PlainImport {
  std::string catalog;
  std::string summary;
};

PlainImport plainImport() {
  KobsSandbox box;
  leaveCharsetToLocale(box);
  box.write("sample.log", sampleLog());
  KobsRunResult r = box.run({"l", "sample.log"}, utf8Locale());
  size_t bar = r.output.rfind("\n\n");
  EXPECT_NE(r.output.find(" included."), std::string::npos) << r.output;
  return {box.read("log/notefile.kob"), bar == std::string::npos ? "" : r.output.substr(bar)};
}

TEST(HostNamesE2E, JapaneseLogNamesAreFoundAndShownInUtf8) {
  const PlainImport plain = plainImport();
  ASSERT_FALSE(plain.catalog.empty());
  struct Case {
    const char* what;
    std::string onDisk;               // the file's name on the host
    std::vector<std::string> args;    // the command line (an empty name: the prompt)
    std::string typed;                // what is typed at the prompt
  };
  for (const Case& c : std::vector<Case>{
           {"command line", kLogUtf8, {"l", kLogUtf8}, ""},
           {"prompt", kLogUtf8, {"l", ""}, kLogUtf8 + "\n"},
           // Copied from a DOS disk: the name holds Shift-JIS bytes, typed in UTF-8 or
           // given by its own bytes (as a shell's completion gives it).
           {"raw name, typed in UTF-8", kLogSjis, {"l", kLogUtf8}, ""},
           {"raw name, own bytes", kLogSjis, {"l", kLogSjis}, ""},
           {"raw name at the prompt", kLogSjis, {"l", ""}, kLogUtf8 + "\n"}}) {
    KobsSandbox box;
    leaveCharsetToLocale(box);
    box.write(c.onDisk, sampleLog());
    KobsRunResult r = box.run(c.args, utf8Locale(c.typed));
    EXPECT_EQ(r.exitStatus, 0) << c.what;
    EXPECT_NE(r.output.find(piling(kLogUtf8)), std::string::npos) << c.what << ": " << r.output;
    EXPECT_EQ(box.read("log/notefile.kob"), plain.catalog) << c.what;
    EXPECT_NE(r.output.find(plain.summary), std::string::npos) << c.what << ": " << r.output;
  }

  // A UTF-8 terminal by #enc on a host whose locale is plain C: the name typed is UTF-8,
  // the file's name too.
  KobsSandbox box;
  leaveCharsetToLocale(box, "#enc\r\nutf8\r\n");
  box.write(kLogUtf8, sampleLog());
  KobsRunResult r = box.run({"l", kLogUtf8});
  EXPECT_NE(r.output.find(piling(kLogUtf8)), std::string::npos) << r.output;
  EXPECT_EQ(box.read("log/notefile.kob"), plain.catalog);
}

TEST(HostNamesE2E, MissingJapaneseLogIsNamedInUtf8) {
  KobsSandbox box;
  leaveCharsetToLocale(box);
  KobsRunResult r = box.run({"l", kMissingUtf8}, utf8Locale());
  EXPECT_EQ(r.output, "Log file '" + kMissingUtf8 + "' is not found.\n" + testing::expectedClosing());
}

TEST(HostNamesE2E, Pc98ConsoleIntoAPipeWritesNoControlSequence) {
  KobsRunOptions xterm;
  xterm.environment["TERM"] = "xterm";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"l", "sample.log"}, {"l", ""}}) {
    KobsSandbox box;
    box.addConfig("#trm\r\npc98\r\n");
    box.write("sample.log", sampleLog());
    xterm.input = args[1].empty() ? "sample.log\n" : "";
    KobsRunResult r = box.run(args, xterm);
    ASSERT_NE(r.output.find(" included."), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << args[1] << ": " << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - testing::expectedClosing().size()), testing::expectedClosing());
  }
}

// kobs on a pseudo-terminal in the sandbox.
class KobsOnPty : public testing::PtyChild {
 public:
  KobsOnPty(const KobsSandbox& box, std::vector<std::string> args)
      : PtyChild(KOBS_BINARY, withProgram(std::move(args)), {"HOME=" + box.file("")}, box.file("")) {}

 private:
  static std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), "kobs");
    return args;
  }
};

TEST(InterruptE2E, CtrlCWithAHalfTypedLogNameImportsNothing) {
  KobsSandbox box;
  box.write("ab", sampleLog());  // what Enter would have imported
  KobsOnPty kobs(box, {"l", ""});  // an empty name: the prompt asks for it
  ASSERT_TRUE(kobs.started());
  ASSERT_TRUE(kobs.waitFor("log file name : "));
  kobs.type("ab");
  ASSERT_TRUE(kobs.waitFor("ab"));
  kobs.type("\x03");
  int status = kobs.finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  // The output ends with the line of the prompt: no import, no closing line.
  EXPECT_EQ(kobs.unseenOutput(), "\r\n");
  EXPECT_EQ(box.read("log/notefile.kob"), "");
}

TEST(InterruptE2E, SigtermAtTheIdPromptRegistersNobody) {
  KobsSandbox box;
  KobsOnPty kobs(box, {"a"});
  ASSERT_TRUE(kobs.started());
  ASSERT_TRUE(kobs.waitFor("login User ID: "));
  kobs.type("new");
  ASSERT_TRUE(kobs.waitFor("new"));
  ::kill(kobs.pid(), SIGTERM);
  int status = kobs.finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // No password prompts one after the other, no refusal, no closing line.
  EXPECT_EQ(kobs.unseenOutput(), "\r\n");
  EXPECT_EQ(box.read("usr/userfile.kob"), "");
}

}  // namespace
}  // namespace kobs
