// The console's dialogues and screen operations, driven by scripted keys on a
// FakeTerminal. Expected bytes are built from the key codes, the echo rule ("\b \b" per
// column taken back) and the PC-98 console's escape sequences.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "support/fake_terminal.h"

namespace kobs {
namespace {

using testing::CapturedConsole;

// Takes back one screen column: the first backspace steps left, the space blanks the cell and the
// second backspace returns to it. A double-byte character fills two columns, so its removal is
// expected as two of these.
const std::string kBackOut = "\b \b";

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The encoding is set here because the double-byte cases need Shift-JIS rules, whatever a plain
// Config holds.
Config dumbConfig() {
  Config c;
  c.terminal = TerminalKind::kDumb;
  c.encoding = TerminalEncoding::kSjis;
  return c;
}

// The page height decides the rows expected below: a prompt goes on the line after the page, so
// the default 23 gives row 24 and a height of 18 gives row 19.
Config pc98Config(int32_t pageHeight = 23) {
  Config c = dumbConfig();
  c.terminal = TerminalKind::kPc98;
  c.pageHeight = pageHeight;
  return c;
}

// ---- Line editor ---------------------------------------------------------------------

struct EditCase {
  const char* name;
  std::string initial;
  // Counted in bytes, not characters. With a maximum of 3, "ab" leaves room for one byte, so of
  // 0x93 0xFA only 0x93 is stored and echoed. Initial text may already be longer; it is kept, but
  // no key adds to it.
  int32_t maximum;
  // Raw input bytes. Without a \r or \n in them, the end of the input finishes the line.
  std::string keys;
  std::string text;  // the text returned
  // Begins with the initial text, which the editor writes before it reads a key. The key that ends
  // the line adds nothing.
  std::string echo;  // what the screen received
};

class EditLineTest : public ::testing::TestWithParam<EditCase> {};

// The result is checked twice because editLine() both changes the buffer and returns the text. The
// case 0x88 0x9F 'a' Backspace shows why character borders can't be found from the last bytes
// alone: 0x9F 'a' would also pass for a double-byte character, and two bytes would go. Counted
// from the start of the line, 0x88 0x9F is a pair and 'a' stands alone, so one byte and one column
// go.
TEST_P(EditLineTest, EditsAsTheShiftJisRulesSay) {
  const EditCase& c = GetParam();
  CapturedConsole captured(c.keys);
  Config config = dumbConfig();
  Console console(config, Env::host());
  EditBuffer buffer{c.maximum, c.initial};
  EXPECT_EQ(console.editLine(buffer), c.text);
  EXPECT_EQ(buffer.text, c.text);
  EXPECT_EQ(captured.output(), c.echo);
}

// 0x93 0xFA is one double-byte character; so is 0x88 0x9F, whose trail byte 0x9F also
// lies in the lead-byte range.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditLineTest,
    ::testing::Values(
        EditCase{"Typing", "", 10, "abc\r", "abc", "abc"},
        EditCase{"InitialTextIsShownAndKept", "xy", 10, "z\r", "xyz", "xyz"},
        EditCase{"BackspaceTakesOneByte", "", 10, "abc\b\r", "ab", "abc" + kBackOut},
        EditCase{"DelIsBackspace", "", 10, "ab\x7f\r", "a", "ab" + kBackOut},
        EditCase{"BackspaceTakesAWholeDoubleByteCharacter", "", 10, "a\x93\xfa\b\r", "a",
                 "a\x93\xfa" + kBackOut + kBackOut},
        EditCase{"BackspaceOnInitialDoubleByteText", "\x93\xfa\x96\x7b", 10, "\b\r", "\x93\xfa",
                 "\x93\xfa\x96\x7b" + kBackOut + kBackOut},
        EditCase{"TrailByteInLeadRangeIsNoLeadByte", "", 10, "\x88\x9f" "a\b\r", "\x88\x9f",
                 "\x88\x9f" "a" + kBackOut},
        EditCase{"BackspaceOnEmptyIsIgnored", "", 10, "\b\ba\r", "a", "a"},
        EditCase{"CtrlUEmptiesTheLine", "", 10, "abc\x15" "d\r", "d", "abc" + repeat(kBackOut, 3) + "d"},
        EditCase{"CtrlUTakesBothColumnsOfADoubleByteCharacter", "", 10, "\x93\xfa\x15\r", "",
                 "\x93\xfa" + repeat(kBackOut, 2)},
        EditCase{"FullBufferIgnoresKeys", "", 2, "abc\r", "ab", "ab"},
        EditCase{"FullAfterALeadByteKeepsItAlone", "", 3, "ab\x93\xfa\r", "ab\x93", "ab\x93"},
        EditCase{"InitialTextLongerThanTheMaximumStays", "abcd", 2, "e\r", "abcd", "abcd"},
        EditCase{"ControlKeysAreIgnored", "", 10, "a\x01\x04\x1b\t\r", "a", "a"},
        EditCase{"EndOfInputEndsAsEnter", "", 10, "abc", "abc", "abc"},
        EditCase{"ScriptLineEndIsEnter", "", 10, "abc\ndef", "abc", "abc"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// One console reads all three lines, so the rule that \n after \r belongs to the same Enter must
// hold from one editLine() call to the next. If the \n counted by itself, the second line would
// come back empty instead of as "cd".
TEST(EditLine, CarriageReturnLineFeedOfAScriptIsOneEnter) {
  CapturedConsole captured("ab\r\ncd\r\n\r\n");
  Config config = dumbConfig();
  Console console(config, Env::host());
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    EditBuffer buffer{10, ""};
    lines.push_back(console.editLine(buffer));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", ""}));
  // The \n that closes the script is no key either: readKey() goes straight on to the end of the
  // input, and only that read turns inputEnded() true.
  EXPECT_FALSE(console.inputEnded());
  EXPECT_EQ(console.readKey(), kKeyEndOfInput);
  EXPECT_TRUE(console.inputEnded());
}

// ---- Bottom-line prompts --------------------------------------------------------------

TEST(PromptLine, FullScreenPromptSitsOnTheLineBelowThePage) {
  CapturedConsole captured("ok\r");
  Config config = pc98Config(18);
  Console console(config, Env::host());
  std::string text = "is ";
  console.promptLine(text, "File name : ");
  EXPECT_EQ(text, "is ok");
  // The order matters: go to row 19 (18 + 1), clear it, write the prompt, show the cursor, then
  // echo the initial "is " and the typed "ok". The cursor is hidden again once the line is
  // finished.
  EXPECT_EQ(captured.output(), "\x1b[19;1H\x1b[KFile name : \x1b[>5lis ok\x1b[>5h");
}

TEST(PromptLine, DumbPromptBeginsOnANewLine) {
  CapturedConsole captured("x\r");
  Config config = dumbConfig();
  Console console(config, Env::host());
  std::string text;
  console.promptLine(text, "Name: ");
  EXPECT_EQ(text, "x");
  EXPECT_EQ(captured.output(), "\nName: x");
}

// Prompt and input share 79 columns: a prompt of 20 leaves 59, so 11 of the 70 typed characters
// are dropped.
TEST(PromptLine, PromptAndInputFitOneLine) {
  const std::string prompt(20, 'p');
  Config config = dumbConfig();
  {
    CapturedConsole captured(std::string(70, 'x') + "\r");
    Console console(config, Env::host());
    std::string text;
    console.promptLine(text, prompt);
    EXPECT_EQ(text, std::string(59, 'x'));
  }
  {
    // Initial text beyond the limit comes back unchanged; no key can be added, but it can
    // be edited down.
    CapturedConsole captured("y\r\b\r");
    Console console(config, Env::host());
    std::string text(65, 'i');
    // Both prompts read from one script. The first takes "y\r", where the y is refused because 65
    // is over the limit of 59; the second takes "\b\r" and gets down to 64, which is still over
    // it.
    console.promptLine(text, prompt);
    EXPECT_EQ(text, std::string(65, 'i'));
    console.promptLine(text, prompt);
    EXPECT_EQ(text, std::string(64, 'i'));
  }
}

TEST(AskYesNo, AnswersAndIgnoresOtherKeys) {
  struct Case {
    std::string keys;
    int answer;
  };
  // Enter is no answer, so "x\rY" goes on to the Y. When the keys run out without an answer, as
  // with "" and "abc", the result is No and the question doesn't wait for more.
  for (const Case& c : std::vector<Case>{{"y", 1}, {"Y", 1}, {"n", 0}, {"N", 0}, {"x\rY", 1}, {"", 0}, {"abc", 0}}) {
    CapturedConsole captured(c.keys);
    Config config = dumbConfig();
    Console console(config, Env::host());
    EXPECT_EQ(console.askYesNo("Delete?"), c.answer) << c.keys;
    EXPECT_EQ(captured.output(), "\nDelete? (y/n) : ") << c.keys;  // the key is not echoed
  }
}

TEST(AskYesNo, FullScreenShowsTheCursorOnlyWhileAsking) {
  CapturedConsole captured("y");
  Config config = pc98Config();
  Console console(config, Env::host());
  EXPECT_EQ(console.askYesNo("Quit?"), 1);
  // The cursor sequences come after the whole prompt, shown before the key is read and hidden
  // after it, with nothing between them because the key isn't echoed.
  EXPECT_EQ(captured.output(), "\x1b[24;1H\x1b[KQuit? (y/n) : \x1b[>5l\x1b[>5h");
}

TEST(AskChoice, ReturnsThePositionOfTheLetter) {
  struct Case {
    std::string letters;
    std::string keys;
    int answer;
  };
  // Answers count from 1 and the case of the key doesn't matter. In "zx\r1q" four keys that match
  // no letter are passed over before q gives 3.
  for (const Case& c : std::vector<Case>{{"aoq", "A", 1},
                                         {"aoq", "o", 2},
                                         {"aoq", "Q", 3},
                                         {"aoq", "zx\r1q", 3},
                                         {"aoq", "", 3},   // end of input: the last letter
                                         {"aoq", "zz", 3},
                                         {"aA", "a", 2}}) {  // the last matching letter
    CapturedConsole captured(c.keys);
    Config config = dumbConfig();
    Console console(config, Env::host());
    EXPECT_EQ(console.askChoice("Save", c.letters), c.answer) << c.letters << " " << c.keys;
    std::string shown;
    // Puts a slash before each letter but the first, so "aoq" is expected on the screen as
    // "a/o/q".
    for (size_t i = 0; i < c.letters.size(); ++i) shown += (i ? "/" : "") + c.letters.substr(i, 1);
    EXPECT_EQ(captured.output(), "\nSave (" + shown + ") :");
  }
}

// ---- Password entry --------------------------------------------------------------------

TEST(ReadHidden, StoresWithoutEcho) {
  struct Case {
    std::string keys;
    std::string entry;
  };
  // An entry holds at most 40 bytes: of 45 typed, the last five are dropped. Backspace removes a
  // byte only when there is one; as the first key it is stored, so "\bab" keeps all three bytes.
  // Ctrl-U empties the entry, and typing goes on from there.
  for (const Case& c : std::vector<Case>{
           {"secret\r", "secret"},
           {"\bab\r", "\bab"},  // a Backspace on an empty entry is a character of it
           {"abc\b\r", "ab"},
           {"ab\x15" "cd\r", "cd"},
           {"\x93\xfa\r", "\x93\xfa"},
           {std::string(45, 'k') + "\r", std::string(40, 'k')},
           {"abc", "abc"},  // end of input ends as Enter
           {"a\nb", "a"}}) {
    CapturedConsole captured(c.keys);
    Config config = dumbConfig();
    Console console(config, Env::host());
    HiddenText entry = console.readHidden("Password: ");
    EXPECT_EQ(entry.text(), c.entry);
    // The output is the same for every case, so the screen gives away neither the characters nor
    // their number. The line feed is written even when the input ends without Enter.
    EXPECT_EQ(captured.output(), "Password: \n");
  }
}

TEST(ReadHidden, WipeOverwritesTheBytes) {
  CapturedConsole captured("hunter2\r");
  Config config = dumbConfig();
  Console console(config, Env::host());
  HiddenText entry = console.readHidden("");
  ASSERT_EQ(entry.text(), "hunter2");
  // Taken before wipe(), since afterwards the text is empty and no longer leads to the seven old
  // bytes. The check needs text() to refer to the entry's own storage and wipe() to leave that
  // storage in place.
  const char* bytes = entry.text().data();
  entry.wipe();
  EXPECT_TRUE(entry.text().empty());
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bytes[i], 0) << i;

  HiddenText moved = console.readHidden("");  // input has ended: an empty entry
  EXPECT_TRUE(moved.text().empty());
}

// ---- Keys ------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // When set, Escape followed by <, >, ^ or _ gives 8, 12, 11 or 10, the codes of the left, right,
  // up and down cursor keys. When clear, the same two bytes stay two keys.
  bool translate;  // #ksh
  std::string bytes;
  std::vector<int> keys;
};

class ReadKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ReadKeyTest, DecodesKeys) {
  const KeyCase& c = GetParam();
  CapturedConsole captured(c.bytes);
  Config config = dumbConfig();
  config.translateKeys = c.translate;
  Console console(config, Env::host());
  std::vector<int> keys;
  // The end marker stops the loop and isn't stored. A lone Escape at the end of the bytes must
  // therefore still come out as 27 before the marker does.
  for (int k = console.readKey(); k != kKeyEndOfInput; k = console.readKey()) keys.push_back(k);
  EXPECT_EQ(keys, c.keys);
  EXPECT_EQ(captured.output(), "");  // no echo
}

// A control sequence that isn't known is read to its end and gives a single 27; otherwise the rest
// of "\x1b[3~" would arrive as typed characters. Double-byte text comes as two keys, one per byte.
// For line ends, \n and \r\n each give one 13, while \r\r gives two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadKeyTest,
    ::testing::Values(
        KeyCase{"CursorKeys", false, "\x1b[A\x1b[B\x1b[C\x1b[D", {11, 10, 12, 8}},
        KeyCase{"ApplicationCursorKeys", false, "\x1bOA\x1bOB\x1bOC\x1bOD", {11, 10, 12, 8}},
        KeyCase{"Del", false, "\x7f", {8}},
        KeyCase{"PlainBytes", false, "a\x93\xfa\r", {'a', 0x93, 0xfa, 13}},
        KeyCase{"TranslatedPairs", true, "\x1b<\x1b>\x1b^\x1b_", {8, 12, 11, 10}},
        KeyCase{"UnknownPairGivesEscapeAndDropsTheKey", true, "\x1bxa", {27, 'a'}},
        KeyCase{"UntranslatedPairIsTwoKeys", false, "\x1b>a", {27, '>', 'a'}},
        KeyCase{"LoneEscape", true, "\x1b", {27}},
        KeyCase{"CursorKeysAlsoWithTranslation", true, "\x1b[A", {11}},
        KeyCase{"OtherControlSequenceGivesEscape", false, "\x1b[3~\x1b[1;5Aq", {27, 27, 'q'}},
        KeyCase{"ScriptLineEnds", false, "a\nb\r\nc\r\r", {'a', 13, 'b', 13, 'c', 13, 13}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(ReadKey, KeyWaitingSeesAPendingSecondKey) {
  CapturedConsole captured("\x1bz");
  Config config = dumbConfig();
  Console console(config, Env::host());
  EXPECT_EQ(console.readKey(), 27);
  // Escape may begin a sequence, but z continues none, so it has to remain available: keyWaiting()
  // reports it and the next readKey() returns it.
  EXPECT_TRUE(console.keyWaiting());
  EXPECT_EQ(console.readKey(), 'z');
  EXPECT_FALSE(console.keyWaiting());
}

// ---- Screen operations -------------------------------------------------------------------

TEST(Screen, DumbTerminalGetsLineOutputOnly) {
  CapturedConsole captured;
  Config config = dumbConfig();
  Console console(config, Env::host());
  EXPECT_FALSE(console.fullScreen());
  console.clearScreen();
  console.clearLine();
  console.moveCursor(5, 5);
  console.setCursor(2);
  console.setAttribute(kAttrStatus);
  console.setRowAttribute(3, 1, kAttrPlain);
  console.setLineMode(20);
  console.scrollLines(2, 20, 1);
  console.putText("text");
  // The eight screen operations together leave two line feeds and no escape sequence; only
  // putText() passes its text on.
  EXPECT_EQ(captured.output(), "\n\ntext");
}

TEST(Screen, Pc98SequencesAndAttributes) {
  CapturedConsole captured;
  Config config = pc98Config();
  Console console(config, Env::host());
  ASSERT_TRUE(console.fullScreen());
  struct Case {
    void (*op)(Console&);
    std::string bytes;
  };
  // moveCursor() takes column then row, while the sequence has the row first. A change of line
  // mode also clears the screen. scrollLines() limits scrolling to rows 3 to 22, then works at an
  // edge: for 2 it writes two line feeds on row 22, for -1 one reverse line feed (ESC M) on row 3.
  // The closing "\x1b[r" lifts the limit, without which later output would go on scrolling inside
  // those rows.
  const std::vector<Case> cases = {
      {[](Console& c) { c.clearScreen(); }, "\x1b[2J"},
      {[](Console& c) { c.clearLine(); }, "\x1b[K"},
      {[](Console& c) { c.moveCursor(80, 24); }, "\x1b[24;80H"},
      {[](Console& c) { c.setCursor(0); }, "\x1b[>5h"},
      {[](Console& c) { c.setCursor(2); }, "\x1b[>5l"},
      {[](Console& c) { c.setLineMode(20); }, "\x1b[>3h\x1b[2J"},
      {[](Console& c) { c.setLineMode(25); }, "\x1b[>3l\x1b[2J"},
      // Colour 4 is red (escape colour 1), 1 is blue (escape colour 4).
      {[](Console& c) { c.setAttribute(kAttrStatus); }, "\x1b[0;7;31m"},
      {[](Console& c) { c.setAttribute(0x101); }, "\x1b[0;5;34m"},
      {[](Console& c) { c.setAttribute(kAttrCursorRow); }, "\x1b[0;1;7;37m"},
      // The last row of a text window (L - header lines - 1 = 23 - 2 - 1) is underlined.
      {[](Console& c) { c.setRowAttribute(20, 2, kAttrPlain); }, "\x1b[0;1;4;37m"},
      {[](Console& c) { c.setRowAttribute(19, 2, kAttrPlain); }, "\x1b[0;1;37m"},
      {[](Console& c) { c.scrollLines(3, 22, 2); }, "\x1b[3;22r\x1b[22;1H\n\n\x1b[r"},
      {[](Console& c) { c.scrollLines(3, 22, -1); }, "\x1b[3;22r\x1b[3;1H\x1bM\x1b[r"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The console is shared by all cases, so the output is emptied first and each comparison sees
    // the bytes of one operation.
    captured.terminal().clearOutput();
    cases[i].op(console);
    EXPECT_EQ(captured.output(), cases[i].bytes) << "case " << i;
  }
}

TEST(Screen, SmallScreenRule) {
  CapturedConsole captured;
  struct Case {
    Config config;
    bool small;
  };
  // Heights 18 and 19 stand on either side of the limit for the PC-98 screen.
  for (const Case& c : std::vector<Case>{{pc98Config(18), true}, {pc98Config(19), false},
                                         {pc98Config(5), true}, {dumbConfig(), false}}) {
    Console console(c.config, Env::host());
    EXPECT_EQ(console.smallScreen(), c.small) << c.config.pageHeight;
  }
}

// ---- Clock and files ---------------------------------------------------------------------

// A terminal that has no key for a few looks, then one.
class SlowKeyboard final : public Terminal {
 public:
  explicit SlowKeyboard(int emptyLooks) : emptyLooks_(emptyLooks) {}
  std::string output;
  int looks = 0;
  void write(std::string_view text) override { output.append(text); }
  void flush() override {}
  int readByte() override { return 'k'; }
  // Counts before comparing: with emptyLooks 3 the first three calls say no and the fourth says
  // yes. The waiting time is ignored, so the test doesn't sleep.
  bool byteWaiting(int) override { return ++looks > emptyLooks_; }
  bool inputEnded() const override { return false; }
  bool isInteractive() const override { return true; }

 private:
  int emptyLooks_;
};

TEST(WaitKeyWithClock, ShowsTheTimeEndingInColumn79AndLeavesTheKey) {
  SlowKeyboard keyboard(3);
  // Console is given no terminal in its constructor; this scope makes the keyboard the one it
  // reads from and writes to.
  ScopedConsole scope(&keyboard);
  MemoryEnv env;
  LocalTime t;
  t.year = 1994; t.month = 3; t.day = 7; t.hour = 9; t.minute = 5; t.second = 2; t.weekday = 1;
  // This clock stands still, so the repeated looks for a key all see the same second.
  env.setLocalTime(t);
  Config config = pc98Config();
  Console console(config, env);
  EXPECT_NE(console.waitKeyWithClock(), 0);
  // "Mon Mar 07 09:05:02 1994" is 24 characters: it starts in column 56 of line 24. The
  // time did not change, so it was written once.
  EXPECT_EQ(keyboard.output, "\x1b[24;56HMon Mar 07 09:05:02 1994");
  EXPECT_EQ(console.readKey(), 'k');
}

TEST(WaitKeyWithClock, ScriptedInputNeitherSpinsNorLosesTheKey) {
  Config config = pc98Config();
  {
    CapturedConsole captured("q");
    Console console(config, Env::host());
    EXPECT_NE(console.waitKeyWithClock(), 0);
    EXPECT_EQ(console.readKey(), 'q');
    // A result of 0 means that no key will come. The wait must return here, as the script can't
    // supply another key.
    EXPECT_EQ(console.waitKeyWithClock(), 0);  // input has ended
    EXPECT_TRUE(console.inputEnded());
  }
}

TEST(FileExists, MatchesOrdinaryFilesWithWildcards) {
  MemoryEnv env;
  // The directory has a name that "*.kob" would match too, so the last check can tell a test of
  // the name from a test for an ordinary file.
  ASSERT_TRUE(env.createDirectories("log\\sub.kob"));
  ASSERT_TRUE(writeWholeFile(env, "log\\note1i.kob", "x"));
  CapturedConsole captured;
  Config config = dumbConfig();
  Console console(config, env);
  EXPECT_EQ(console.fileExists("log\\note1i.kob"), 1);
  EXPECT_EQ(console.fileExists("log\\*.kob"), 1);
  EXPECT_EQ(console.fileExists("log\\note?i.kob"), 1);
  EXPECT_EQ(console.fileExists("log\\note?n.kob"), 0);
  EXPECT_EQ(console.fileExists("log\\sub.kob"), 0);  // a directory is no file
}

}  // namespace
}  // namespace kobs
