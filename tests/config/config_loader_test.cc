// The settings file: every kind of key with its cuts and defaults, the five user keys, the
// file beside the program, the directory check and the editor fallback.
#include "config/config_loader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fake_terminal.h"
#include "support/fault_env.h"
#include "support/pass_through_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::CapturedConsole;
using testing::TempDir;
using namespace std::string_literals;

// The host Env with the program's path and the environment variables set by the test.
class ScriptedEnv final : public testing::PassThroughEnv {
 public:
  std::string exe;
  std::map<std::string, std::string> vars;

  std::string environmentVariable(const std::string& name) override {
    auto it = vars.find(name);
    return it == vars.end() ? std::string() : it->second;
  }
  std::string executablePath() override { return exe; }
};

// Reads the settings text through a file, as kobs.cfg is read.
Config readConfig(const std::string& text, Config config = Config()) {
  TempDir dir;
  dir.write("kobs.cfg", text);
  EXPECT_TRUE(readSettingsFile(Env::host(), dir.prefix() + "kobs.cfg", &config));
  return config;
}

TEST(ReadSettings, MissingFileChangesNothing) {
  TempDir dir;
  Config config;
  config.logDir = "x\\";
  EXPECT_FALSE(readSettingsFile(Env::host(), dir.prefix() + "kobs.cfg", &config));
  EXPECT_EQ(config.logDir, "x\\");
}

TEST(ReadSettings, EveryKeyKind) {
  Config c = readConfig(
      "#LOG\r\nd:\\kobs\\log\\\r\n#usr\r\nu\\\r\n#upl\r\np\\\r\n#tmp\r\nt\\\r\n#prf\r\nf\\\r\n#mcr\r\nm\\\r\n"
      "#edt\r\nmifes  \r\n#def\r\nPCS00001\r\n#prm\r\nMAIN>>\r\n#mes\r\n--- $N ---\r\n#dom\r\nexample.jp\r\n"
      "#sig\r\nsig one\r\nsig two\r\n#inc\r\n| \r\n: \r\nq3\r\nq4\r\nq5\r\n#max\r\n  4096 bytes\r\n"
      "#lin\r\n25\r\n#trm\r\npc98\r\n#enc\r\nutf8\r\n#cpw\r\nno\r\n#ksh\r\nyes\r\n#reg\r\nyes\r\n"
      "#new\r\nyes\r\n#tim\r\nyes\r\n#top\r\nyes\r\n#gma\r\nyes\r\n#gmr\r\nyes\r\n");
  EXPECT_EQ(c.logDir, "d:\\kobs\\log\\");
  EXPECT_EQ(c.userDir, "u\\");
  EXPECT_EQ(c.uploadDir, "p\\");
  EXPECT_EQ(c.tempDir, "t\\");
  EXPECT_EQ(c.profileDir, "f\\");
  EXPECT_EQ(c.macroDir, "m\\");
  EXPECT_EQ(c.editor, "mifes");
  EXPECT_TRUE(c.editorSet);
  EXPECT_EQ(c.defaultUser, "PCS00001");
  EXPECT_EQ(c.menuPrompt, "MAIN>>");
  EXPECT_EQ(c.closingTemplate, "--- $N ---");
  EXPECT_EQ(c.mailDomain, "example.jp");
  EXPECT_EQ(c.signatures[0], "sig one");
  EXPECT_EQ(c.signatures[1], "sig two");
  EXPECT_EQ(c.quoting[0], "|");
  EXPECT_EQ(c.quoting[1], ":");
  EXPECT_EQ(c.quoting[4], "q5");
  EXPECT_EQ(c.maxArticleBytes, 4096);
  EXPECT_EQ(c.pageHeight, 23);
  EXPECT_EQ(c.terminal, TerminalKind::kPc98);
  EXPECT_EQ(c.encoding, TerminalEncoding::kUtf8);
  EXPECT_FALSE(c.askPassword);
  EXPECT_TRUE(c.translateKeys && c.mailBySeparator && c.markNewBoards && c.showClock);
  EXPECT_TRUE(c.attributionFirst && c.generalMailbox && c.showGeneralMailbox);
}

TEST(ReadSettings, DefaultsWithoutAFile) {
  Config c;
  EXPECT_EQ(c.tempDir, "tmp\\");
  EXPECT_EQ(c.mailDomain, "ascii-net.or.jp");
  EXPECT_EQ(c.pageHeight, 23);
  EXPECT_TRUE(c.askPassword);
  EXPECT_EQ(c.terminal, TerminalKind::kDumb);
  EXPECT_TRUE(c.announcementHeaders.empty());
}

TEST(ReadSettings, ValueRules) {
  struct Case {
    const char* name;
    std::string text;
    std::function<bool(const Config&)> holds;
  } cases[] = {
      {"terminal in capitals", "#trm\r\nPC98\r\n", [](const Config& c) { return c.terminal == TerminalKind::kPc98; }},
      {"terminal of nothing known stays", "#trm\r\nvt100\r\n", [](const Config& c) { return c.terminal == TerminalKind::kDumb; }},
      {"lin 20 stores 18", "#lin\r\n20\r\n", [](const Config& c) { return c.pageHeight == 18; }},
      {"lin 3 stores 5", "#lin\r\n3\r\n", [](const Config& c) { return c.pageHeight == 5; }},
      {"only two letters of no count", "#cpw\r\nnobody knows\r\n", [](const Config& c) { return !c.askPassword; }},
      {"a leading blank matches nothing", "#cpw\r\n no\r\n", [](const Config& c) { return c.askPassword; }},
      {"yes needs three letters", "#new\r\nYe\r\n", [](const Config& c) { return !c.markNewBoards; }},
      {"YES in capitals", "#new\r\nYES\r\n", [](const Config& c) { return c.markNewBoards; }},
      {"max stops at a non-digit", "#max\r\n12x34\r\n", [](const Config& c) { return c.maxArticleBytes == 12; }},
      {"max without digits is 0", "#max\r\n100\r\n#max\r\n-5\r\n", [](const Config& c) { return c.maxArticleBytes == 0; }},
      {"max cannot overflow", "#max\r\n99999999999999999999\r\n", [](const Config& c) { return c.maxArticleBytes == INT32_MAX; }},
      {"a later key wins", "#def\r\nA\r\n#def\r\nB\r\n", [](const Config& c) { return c.defaultUser == "B"; }},
      {"keys ignore case", "#Def\r\nA\r\n", [](const Config& c) { return c.defaultUser == "A"; }},
      {"a blank before the key makes no key", " #def\r\nA\r\n", [](const Config& c) { return c.defaultUser.empty(); }},
      {"text after the key makes no key", "#def x\r\nA\r\n", [](const Config& c) { return c.defaultUser.empty(); }},
      {"comments between entries", "; settings\r\n\r\n#def\r\nA\r\nrem\r\n", [](const Config& c) { return c.defaultUser == "A"; }},
      {"a directory without its backslash gets one", "#tmp\r\ntmp\r\n", [](const Config& c) { return c.tempDir == "tmp\\"; }},
      {"every directory key", "#log\r\na\r\n#usr\r\nb\r\n#upl\r\nc\r\n#prf\r\nd\r\n#mcr\r\ne\\f\r\n",
       [](const Config& c) {
         return c.logDir == "a\\" && c.userDir == "b\\" && c.uploadDir == "c\\" && c.profileDir == "d\\" &&
                c.macroDir == "e\\f\\";
       }},
      {"a directory with its backslash is kept", "#log\r\nstore\\\r\n", [](const Config& c) { return c.logDir == "store\\"; }},
      {"a directory with a slash is kept", "#log\r\nstore/\r\n", [](const Config& c) { return c.logDir == "store/"; }},
      // 0x5C as the second byte of a double-byte character is no separator.
      {"a directory ending in a double-byte character", "#log\r\n\x95\\\r\n",
       [](const Config& c) { return c.logDir == "\x95\\\\"; }},
      {"a double-byte character and a backslash", "#log\r\n\x95\\\\\r\n",
       [](const Config& c) { return c.logDir == "\x95\\\\"; }},
      {"an empty directory is the current one", "#log\r\n\r\n", [](const Config& c) { return c.logDir.empty(); }},
      {"lines without CR", "#def\nA\n#lin\n30\n", [](const Config& c) { return c.defaultUser == "A" && c.pageHeight == 28; }},
      {"enc sjis", "#enc\r\nSJIS\r\n", [](const Config& c) { return c.encoding == TerminalEncoding::kSjis; }},
      {"logs are recognised unless lgc names their set", "", [](const Config& c) { return c.logEncoding == LogEncoding::kAuto; }},
      {"lgc EUC", "#lgc\r\nEUC \r\n", [](const Config& c) { return c.logEncoding == LogEncoding::kEuc; }},
      {"lgc of nothing known stays", "#lgc\r\njis\r\n#lgc\r\nlatin1\r\n", [](const Config& c) { return c.logEncoding == LogEncoding::kJis; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(readConfig(c.text))) << c.name;
}

TEST(ReadSettings, KeyOnTheLastLine) {
  Config before;
  before.maxArticleBytes = 77;
  before.askPassword = false;
  before.terminal = TerminalKind::kPc98;
  struct Case { const char* text; std::function<bool(const Config&)> holds; } cases[] = {
      {"#log", [](const Config& c) { return c.logDir == "log\\"; }},
      {"#def\r\n", [](const Config& c) { return c.defaultUser.empty(); }},
      {"#cpw", [](const Config& c) { return !c.askPassword; }},
      {"#trm\r\n", [](const Config& c) { return c.terminal == TerminalKind::kPc98; }},
      {"#max", [](const Config& c) { return c.maxArticleBytes == 0; }},
      {"#lin\r\n", [](const Config& c) { return c.pageHeight == 5; }},
      {"#sig\r\nonly one\r\n", [](const Config& c) { return c.signatures[0] == "only one" && c.signatures[1] == "$C$H /* ($D) */$C"; }},
      {"#ann", [](const Config& c) { return c.announcementHeaders.empty(); }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(readConfig(c.text, before))) << c.text;
}

TEST(ReadSettings, AnnouncementList) {
  Config c = readConfig("#ann\r\n** SIG A **  \r\n** SIG B **\r\n\r\n#log\r\nx\\\r\n");
  EXPECT_EQ(c.announcementHeaders, (std::vector<std::string>{"** SIG A **", "** SIG B **", ""}));
  EXPECT_EQ(c.logDir, "x\\");

  c = readConfig("#ann\r\nA\r\n\r\n#ann\r\nB\r\n");
  EXPECT_EQ(c.announcementHeaders, (std::vector<std::string>{"B"}));

  // At most 50 entries; the 51st line is read as a key line again.
  std::string many = "#ann\r\n";
  for (int i = 0; i < 50; ++i) many += "header " + std::to_string(i) + "\r\n";
  c = readConfig(many + "#def\r\nZ\r\n");
  ASSERT_EQ(c.announcementHeaders.size(), 50u);
  EXPECT_EQ(c.announcementHeaders[49], "header 49");
  EXPECT_EQ(c.defaultUser, "Z");

  // A header line is cut at 79 bytes; the rest of the line is the next entry.
  c = readConfig("#ann\r\n" + std::string(79, 'h') + "tail\r\n\r\n");
  EXPECT_EQ(c.announcementHeaders, (std::vector<std::string>{std::string(79, 'h'), "tail", ""}));
}

TEST(ReadSettings, OverlongValuesAreCutAndTheRestIsReadAsAKeyLine) {
  // #def holds 39 bytes; the rest of its line happens to be a key, whose value follows.
  Config c = readConfig("#def\r\n" + std::string(39, 'x') + "#new\r\nyes\r\n");
  EXPECT_EQ(c.defaultUser, std::string(39, 'x'));
  EXPECT_TRUE(c.markNewBoards);

  // #mes holds 99, a #sig line 99.
  c = readConfig("#mes\r\n" + std::string(150, 'm') + "\r\n#sig\r\n" + std::string(120, 's') + "\r\nsecond\r\n");
  EXPECT_EQ(c.closingTemplate, std::string(99, 'm'));
  EXPECT_EQ(c.signatures[0], std::string(99, 's'));
  EXPECT_EQ(c.signatures[1], std::string(21, 's'));  // the rest of the first line

  // A key line is read 79 bytes at a time: a long comment never turns into a key.
  // 10000 = 126 x 79 + 46: the last piece is 46 '#' and "#def", no key.
  c = readConfig(std::string(10000, '#') + "#def\r\nA\r\n");
  EXPECT_TRUE(c.defaultUser.empty());
  c = readConfig(std::string(79 * 3, ';') + "#def\r\nA\r\n");
  EXPECT_EQ(c.defaultUser, "A");
}

TEST(ReadSettings, ZeroBytesEndALinesText) {
  Config c = readConfig("#log\0junk\r\nlogs\\\0more\r\n#cpw\r\n\0no\r\n"s);
  EXPECT_EQ(c.logDir, "logs\\");
  EXPECT_TRUE(c.askPassword);  // the value's text is empty
}

TEST(ReadSettings, BinaryJunkStaysWithinEverySize) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 20; ++round) {
    std::string junk;
    for (int i = 0; i < 20000; ++i) {
      int r = static_cast<int>(rng() % 100);
      if (r < 5) {
        static const char* keys[] = {"#log", "#ann", "#sig", "#inc", "#mes", "#lin", "#max", "#trm"};
        junk += std::string("\r\n") + keys[rng() % 8] + "\r\n";
      } else {
        junk += static_cast<char>(rng() & 0xFF);
      }
    }
    Config c = readConfig(junk);
    EXPECT_LE(c.logDir.size(), 40u);  // 39 and the separator added
    EXPECT_LE(c.closingTemplate.size(), 99u);
    for (const std::string& s : c.signatures) EXPECT_LE(s.size(), 99u);
    for (const std::string& s : c.quoting) EXPECT_LE(s.size(), 99u);
    EXPECT_LE(c.announcementHeaders.size(), 50u);
    for (const std::string& s : c.announcementHeaders) EXPECT_LE(s.size(), 79u);
    EXPECT_GE(c.pageHeight, 5);
    EXPECT_GE(c.maxArticleBytes, 0);
  }
}

TEST(LoadUserSettings, OnlyTheFiveUserKeysTakeEffect) {
  TempDir dir;
  // Every key but the five is a line of no key here, and so is its value line, which is
  // read as a key line of its own: #log's value line "#edt" is the user's #edt key, so
  // emacs becomes the editor.
  dir.write("pcs00001.cfg",
            "#log\r\n#edt\r\nemacs\r\n#def\r\nOTHER\r\n#cpw\r\nno\r\n#top\r\nyes\r\n#gmr\r\nyes\r\n"
            "#sig\r\nmine\r\nmine too\r\n#inc\r\na\r\nb\r\nc\r\nd\r\ne\r\n#new\r\nyes\r\n");
  Config c;
  ASSERT_TRUE(loadUserSettings(Env::host(), dir.prefix() + "pcs00001.cfg", &c));
  EXPECT_EQ(c.logDir, "log\\");
  EXPECT_TRUE(c.defaultUser.empty());
  EXPECT_TRUE(c.askPassword);
  EXPECT_FALSE(c.markNewBoards);
  EXPECT_EQ(c.editor, "emacs");
  EXPECT_TRUE(c.attributionFirst);
  EXPECT_TRUE(c.showGeneralMailbox);
  EXPECT_EQ(c.signatures[1], "mine too");
  EXPECT_EQ(c.quoting[0], "a");
  EXPECT_EQ(c.quoting[4], "e");

  dir.write("b.cfg", "#edt\r\njed\r\n");
  ASSERT_TRUE(loadUserSettings(Env::host(), dir.prefix() + "b.cfg", &c));
  EXPECT_EQ(c.editor, "jed");
  EXPECT_TRUE(c.editorSet);

  EXPECT_FALSE(loadUserSettings(Env::host(), dir.prefix() + "none.cfg", &c));
  EXPECT_EQ(c.editor, "jed");
}

TEST(LoadUserSettings, OtherKeysTakeNoValueLine) {
  // A key the user's file does not honour is skipped alone; the line after it is looked at
  // as a key line, so a user key there takes effect.
  struct Case { const char* text; bool top; } cases[] = {
      {"#lin\r\n#top\r\nyes\r\n", true},
      {"#ann\r\n#top\r\nyes\r\nx\r\n\r\n", true},
      {"#max\r\n#top\r\nyes\r\n", true},
      {"#log\r\nusr\\\r\n", false},
  };
  for (const Case& k : cases) {
    TempDir dir;
    dir.write("u.cfg", k.text);
    Config c;
    ASSERT_TRUE(loadUserSettings(Env::host(), dir.prefix() + "u.cfg", &c));
    EXPECT_EQ(c.attributionFirst, k.top) << k.text;
    EXPECT_EQ(c.logDir, "log\\") << k.text;
    EXPECT_TRUE(c.announcementHeaders.empty()) << k.text;
    EXPECT_EQ(c.pageHeight, 23) << k.text;
  }
}

TEST(ConfigPathBesideProgram, DerivesTheName) {
  struct Case { const char* program; const char* cfg; } cases[] = {
      {"/usr/bin/kobs", "/usr/bin/kobs.cfg"},
      {"/usr/bin/kobsv", "/usr/bin/kobs.cfg"},
      {"/usr/bin/kobsV", "/usr/bin/kobs.cfg"},
      {"a:\\bin\\kobsv.exe", "a:\\bin\\kobs.cfg"},
      {"a:\\bin\\kobs.exe", "a:\\bin\\kobs.cfg"},
      {"/opt/kobs-1.0/bin/kobs", "/opt/kobs-1.0/bin/kobs.cfg"},  // a dot in a directory is no extension
      {"/opt/v.d/kob.x.exe", "/opt/v.d/kob.x.cfg"},
      {"kobs", "kobs.cfg"},
  };
  for (const Case& c : cases) EXPECT_EQ(configPathBesideProgram(c.program), c.cfg) << c.program;
}

TEST(CheckDirectory, WritesAndRemovesTheTestFile) {
  TempDir dir;
  dir.makeDir("log");
  CapturedConsole out;
  EXPECT_TRUE(checkDirectory(Env::host(), dir.prefix() + "log\\", "#LOG"));
  EXPECT_FALSE(dir.exists("log/kobstemp.tmp"));
  // Without its backslash the directory runs into the file name.
  EXPECT_TRUE(checkDirectory(Env::host(), dir.prefix() + "tmp", "#TMP"));
  EXPECT_FALSE(dir.exists("tmpkobstemp.tmp"));
  EXPECT_EQ(out.output(), "");
}

TEST(CheckDirectory, LinkInPlaceOfTheTestFileIsRemovedNeverFollowed) {
  TempDir dir;
  dir.makeDir("log");
  dir.write("precious", "keep");
  ASSERT_EQ(::symlink(dir.file("precious").c_str(), dir.file("log/kobstemp.tmp").c_str()), 0);
  CapturedConsole out;
  EXPECT_TRUE(checkDirectory(Env::host(), dir.prefix() + "log\\", "#LOG"));
  EXPECT_EQ(dir.read("precious"), "keep");
  EXPECT_FALSE(dir.exists("log/kobstemp.tmp"));
}

TEST(CheckDirectory, ReportsTheKeyAndTheDirectory) {
  TempDir dir;
  CapturedConsole out;
  EXPECT_FALSE(checkDirectory(Env::host(), dir.prefix() + "nolog\\", "#LOG"));
  EXPECT_EQ(out.output(), "Error #LOG\n   -> " + dir.prefix() + "nolog\\\n");

  testing::FaultEnv full;
  full.failOpen("kobstemp.tmp");
  out.terminal().clearOutput();
  EXPECT_FALSE(checkDirectory(full, "usr\\", "#USR"));
  EXPECT_EQ(out.output(), "Error #USR\n   -> usr\\\n");
}

TEST(LoadConfig, ReadsTheFileBesideTheProgramAndStopsAtTheFirstBadDirectory) {
  TempDir dir;
  dir.makeDir("bin");
  dir.makeDir("log");
  dir.makeDir("upl");
  std::string p = dir.prefix();
  dir.write("bin/kobs.cfg", "#log\r\n" + p + "log\\\r\n#usr\r\n" + p + "nousr\\\r\n#upl\r\n" + p +
                                "upl\\\r\n#tmp\r\n" + p + "notmp\\\r\n#def\r\nFOUND\r\n#enc\r\nsjis\r\n");
  ScriptedEnv env;
  env.exe = dir.path() + "/bin/kobsv";
  Config c;
  CapturedConsole out;
  EXPECT_FALSE(loadConfig(env, &c, "kobs"));
  EXPECT_EQ(c.defaultUser, "FOUND");
  EXPECT_EQ(out.output(), "Error #USR\n   -> " + p + "nousr\\\n");

  dir.makeDir("nousr");
  dir.makeDir("notmp");
  dir.makeDir("prf");
  dir.makeDir("mcr");
  dir.write("bin/kobs.cfg", "#log\r\n" + p + "log\\\r\n#usr\r\n" + p + "nousr\\\r\n#upl\r\n" + p +
                                "upl\\\r\n#tmp\r\n" + p + "notmp\\\r\n#prf\r\n" + p + "prf\\\r\n#mcr\r\n" + p +
                                "mcr\\\r\n");
  out.terminal().clearOutput();
  Config ok;
  EXPECT_TRUE(loadConfig(env, &ok, "kobs"));
  EXPECT_EQ(out.output(), "");
  EXPECT_NE(ok.encoding, TerminalEncoding::kAuto);
}

TEST(EditorCommand, SettingThenVisualThenEditorThenVi) {
  ScriptedEnv env;
  Config c;
  EXPECT_EQ(editorCommand(c, env), "vi");
  env.vars["EDITOR"] = "nano";
  EXPECT_EQ(editorCommand(c, env), "nano");
  env.vars["VISUAL"] = "emacs -nw";
  EXPECT_EQ(editorCommand(c, env), "emacs -nw");
  c.editor = "mifes";
  EXPECT_EQ(editorCommand(c, env), "mifes");
}

}  // namespace
}  // namespace kobs
