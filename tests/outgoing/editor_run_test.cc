// The editor run: the command line, the backup file, the terminal's encoding both ways and
// the questions about characters that Shift-JIS lacks.
#include "outgoing/editor_run.h"

#include <gtest/gtest.h>

#include "outgoing/outgoing_fixture.h"

namespace kobs::testing {
namespace {

class EditorRunTest : public OutgoingTest {
 protected:
  // An editor made of a shell script that gets the file's host path as $1.
  void useEditor(const std::string& script) {
    dir.write("ed.sh", script);
    config.editor = "sh " + dir.file("ed.sh");
  }
  std::string message() const { return config.uploadDir + "00000upl"; }
};

TEST_F(EditorRunTest, TheEditorGetsTheQuotedPathOnTheHandedOverTerminal) {
  useEditor("printf 'hello\\r\\n' >> \"$1\"\n");
  ComposeContext& c = context();
  std::string odd = dir.prefix() + "it's a $(file)";
  dir.write("it's a $(file)", "\r\n");
  EditorRun run = runEditor(c, odd, EditPurpose::kAnyFile);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.changed);
  EXPECT_EQ(run.size, 9);
  EXPECT_EQ(terminal().resumes(), 1);
  EXPECT_EQ(terminal().suspended(), 0);
  EXPECT_EQ(dir.read("it's a $(file)"), "\r\nhello\r\n");
  EXPECT_EQ(editorCommandLine(c, odd), config.editor + " '" + dir.path() + "/it'\\''s a $(file)'");
}

TEST_F(EditorRunTest, ACommandLineLongerThan99IsRefusedAndNothingRuns) {
  useEditor("touch \"$1.ran\"\n");
  config.editor += std::string(99, ' ');
  ComposeContext& c = context();
  dir.write("upl/00000upl", "\r\n");
  EditorRun run = runEditor(c, message(), EditPurpose::kMessage);
  EXPECT_FALSE(run.started);
  EXPECT_FALSE(run.message.empty());
  EXPECT_FALSE(dir.exists("upl/00000upl.ran"));
}

TEST_F(EditorRunTest, OnlyABackupMadeByThisRunIsDeleted) {
  useEditor("cp \"$1\" \"$1.bak\"; printf 'x' >> \"$1\"\n");
  ComposeContext& c = context();
  dir.write("upl/00000upl", "\r\n");
  runEditor(c, message(), EditPurpose::kMessage);
  EXPECT_FALSE(dir.exists("upl/00000upl.bak"));

  dir.write("report.txt", "mine\r\n");
  dir.write("report.txt.bak", "my own backup\r\n");
  runEditor(c, dir.prefix() + "report.txt", EditPurpose::kAnyFile);
  EXPECT_EQ(dir.read("report.txt.bak"), "mine\r\n");  // the editor's copy, over the user's own
  // ... and it stays: the run did not create it.
  EXPECT_TRUE(dir.exists("report.txt.bak"));
}

TEST_F(EditorRunTest, AnEditorThatCannotStartOrLeavesTheFileAloneIsSaid) {
  ComposeContext& c = context();
  dir.write("upl/00000upl", "\r\n");
  config.editor = dir.prefix() + "no-such-editor";
  EditorRun run = runEditor(c, message(), EditPurpose::kMessage);
  EXPECT_FALSE(run.started);
  EXPECT_EQ(run.message, "can't run editor");

  config.editor = "true";
  run = runEditor(c, message(), EditPurpose::kMessage);
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.changed);
  EXPECT_EQ(run.size, 2);
}

TEST_F(EditorRunTest, AUtf8TerminalEditsUtf8AndTheFileComesBackAsShiftJisCrLf) {
  config.encoding = TerminalEncoding::kUtf8;
  // The editor sees "あ" (UTF-8 E3 81 82) with LF line ends and turns it into "い".
  useEditor("grep -q \"$(printf '\\343\\201\\202')\" \"$1\" && ! grep -q \"$(printf '\\r')\" \"$1\" && "
            "sed -i \"s/$(printf '\\343\\201\\202')/$(printf '\\343\\201\\204')/\" \"$1\"\n");
  ComposeContext& c = context();
  dir.write("upl/00000upl", "\r\n>\x82\xa0\r\n");
  EditorRun run = runEditor(c, message(), EditPurpose::kMessage);
  EXPECT_TRUE(run.changed);
  EXPECT_EQ(dir.read("upl/00000upl"), "\r\n>\x82\xa2\r\n");
}

TEST_F(EditorRunTest, ACharacterShiftJisLacksIsNamedAndNeverDroppedQuietly) {
  config.encoding = TerminalEncoding::kUtf8;
  // The first run writes a snowman (U+2603, no Shift-JIS form) on line 2; a second run
  // writes a plain line instead.
  useEditor("if [ -e \"$1.once\" ]; then printf 'ok\\n' > \"$1\"; else touch \"$1.once\"; "
            "printf 'a\\nb\\342\\230\\203c\\n' > \"$1\"; fi\n");
  struct Case {
    const char* keys;
    std::string expected;  // the file afterwards; empty: as before the run
    bool givenUp;
  } cases[] = {
      {"s", "a\r\nb\x81\xac" "c\r\n", false},
      {"e", "ok\r\n", false},
      {"q", "\r\n", true},
      {"", "\r\n", true},  // end of input: the cancelling answer
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    std::remove(dir.file("upl/00000upl.once").c_str());
    dir.write("upl/00000upl", "\r\n");
    ComposeContext& c = context(k.keys);
    EditorRun run = runEditor(c, message(), EditPurpose::kMessage);
    EXPECT_EQ(run.givenUp, k.givenUp);
    EXPECT_EQ(dir.read("upl/00000upl"), k.expected);
    EXPECT_NE(output().find("line 2: "), std::string::npos);
  }
}

TEST_F(EditorRunTest, AFileOfTheUserThatWouldNotComeBackTheSameIsEditedAsItIs) {
  config.encoding = TerminalEncoding::kUtf8;
  useEditor("printf 'z' >> \"$1\"\n");
  ComposeContext& c = context();
  // 0xA0 starts no CP932 character: converting would change the file.
  dir.write("raw.txt", "\xa0\x01\r\n");
  runEditor(c, dir.prefix() + "raw.txt", EditPurpose::kAnyFile);
  EXPECT_EQ(dir.read("raw.txt"), "\xa0\x01\r\nz");
}

}  // namespace
}  // namespace kobs::testing
