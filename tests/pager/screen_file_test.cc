// Screen files: created new and owner-only under the first free name of their kind, never
// through a link; body lines of exactly 81 bytes whatever the row; a failed write leaves
// nothing behind. And the text formatter's layout of any text file into such lines.
#include "pager/screen_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pager/pager.h"
#include "pager_fixture.h"
#include "support/fault_env.h"

namespace kobs {
namespace {

using testing::PagerDirs;

// The kobs names have a fixed four-digit number and run out after 9999, answered with an empty
// name. The others start without a number and grow without padding, so 9 is followed by 10.
TEST(ScreenFileNames, CountUpWithinTheirKind) {
  EXPECT_EQ(nextScreenFileName("kobs0000.tmp"), "kobs0001.tmp");
  EXPECT_EQ(nextScreenFileName("kobs0009.tmp"), "kobs0010.tmp");
  EXPECT_EQ(nextScreenFileName("kobs9999.tmp"), "");
  EXPECT_EQ(nextScreenFileName("upload.tmp"), "upload1.tmp");
  EXPECT_EQ(nextScreenFileName("upload1.tmp"), "upload2.tmp");
  EXPECT_EQ(nextScreenFileName("upview9.tmp"), "upview10.tmp");
}

// Two names are taken, one by a plain file and one by a link, so creation has to move on to the
// third. Reading both files back shows that neither the file nor the link's target was touched.
TEST(ScreenFileWriter, CreatesNewOwnerOnlyAndSkipsNamesThatExist) {
  PagerDirs d;
  d.dir.write("tmp/kobs0000.tmp", "someone else's");
  // A link under the next name, pointing at a file that must not be written.
  d.dir.write("victim", "keep");
  ASSERT_EQ(::symlink(d.dir.file("victim").c_str(), d.dir.file("tmp/kobs0001.tmp").c_str()), 0);
  ScreenFileWriter out(Env::host(), d.config);
  ASSERT_TRUE(out.create(kReaderScreenFile));
  EXPECT_EQ(out.name(), "kobs0002.tmp");
  out.addHeaderLine("head");
  ViewFile view;
  ASSERT_TRUE(out.finish(view));
  EXPECT_EQ(view.name, "kobs0002.tmp");
  EXPECT_EQ(d.dir.read("tmp/kobs0000.tmp"), "someone else's");
  EXPECT_EQ(d.dir.read("victim"), "keep");
  struct stat st {};
  ASSERT_EQ(::stat(d.dir.file("tmp/kobs0002.tmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// An empty view name takes the first free file name; a view that already has one keeps it. Since
// the name stays the same, the revision is what shows the pager that the contents are new.
TEST(ScreenFileWriter, ReplaceMakesTheViewsOwnFileAnewWithANewRevision) {
  PagerDirs d;
  ViewFile view;
  d.writeScreen(view, {"one"}, {"first"});
  EXPECT_EQ(view.name, "kobs0000.tmp");
  uint32_t first = view.revision;
  d.writeScreen(view, {"two"}, {"second", "third"});
  EXPECT_EQ(view.name, "kobs0000.tmp");
  EXPECT_NE(view.revision, first);
  // The count takes in header lines too: one header and two body lines.
  EXPECT_EQ(view.lineCount, 3);
  EXPECT_EQ(d.dir.read("tmp/kobs0000.tmp"),
            "two\r\n" + ("second" + std::string(73, ' ')) + "\r\n" + ("third" + std::string(74, ' ')) + "\r\n");
}

// Header lines are cut at 97 bytes and not padded; body lines are cut or padded to 79. Where the
// cut would fall between the two bytes of a character, a blank replaces the lead byte, so the
// length stays the same.
TEST(ScreenFileWriter, EveryBodyLineIs81BytesAndNoCutLeavesALoneLeadByte) {
  PagerDirs d;
  ViewFile view;
  std::string longRow(100, 'x');
  std::string cutKanji = std::string(78, 'a') + "\x93\xfa" + "tail";  // lead byte at 78
  std::string longHeader = std::string(96, 'h') + "\x93\xfa";  // lead byte at 96
  d.writeScreen(view, {std::string(120, 'h'), longHeader}, {longRow, cutKanji, ""});
  std::string file = d.dir.read("tmp/kobs0000.tmp");
  // Two headers of 97 + 2 bytes and three rows of 79 + 2 bytes make 441; the offsets below follow
  // from these sizes.
  ASSERT_EQ(file.size(), 2 * 99u + 3 * 81u);
  EXPECT_EQ(file.substr(0, 99), std::string(97, 'h') + "\r\n");
  EXPECT_EQ(file.substr(99, 99), std::string(96, 'h') + " \r\n");
  EXPECT_EQ(file.substr(198, 81), std::string(79, 'x') + "\r\n");
  EXPECT_EQ(file.substr(279, 81), std::string(78, 'a') + " \r\n");
  EXPECT_EQ(file.substr(360, 81), std::string(79, ' ') + "\r\n");
}

// Creating the file needs no write, so replace() succeeds, and addBodyLine() returns nothing. The
// failure shows only in finish(), which then removes the file and leaves the view's name and line
// count as they were.
TEST(ScreenFileWriter, FailedWriteLeavesTheViewAndNoFile) {
  PagerDirs d;
  testing::FaultEnv env;
  env.setWriteBudget(0);  // a full disk
  ViewFile view;
  view.lineCount = 7;
  ScreenFileWriter out(env, d.config);
  ASSERT_TRUE(out.replace(view));
  out.addBodyLine("row");
  EXPECT_FALSE(out.finish(view));
  EXPECT_EQ(view.name, "");
  EXPECT_EQ(view.lineCount, 7);
  EXPECT_FALSE(d.dir.exists("tmp/kobs0000.tmp"));
}

// ---- The text formatter -----------------------------------------------------------------

struct FormatCase {
  const char* name;
  std::string source;
  // No entry may exceed 79 bytes: the test pads by 79 minus the size, which would wrap round to a
  // huge count.
  std::vector<std::string> lines;  // screen lines before padding
};

class FormatTextFile : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextFile, LaysTheTextOutIn79Columns) {
  const FormatCase& c = GetParam();
  PagerDirs d;
  d.dir.write("source.txt", c.source);
  ViewFile view;
  // The answer is 1 on success and 0 on failure, not a line count.
  ASSERT_EQ(formatTextFile(Env::host(), d.config, d.dir.prefix() + "source.txt", view), 1);
  std::string expected;
  for (std::string line : c.lines) expected += line + std::string(79 - line.size(), ' ') + "\r\n";
  EXPECT_EQ(d.dir.read("tmp/" + view.name), expected);
  EXPECT_EQ(view.lineCount, static_cast<int32_t>(c.lines.size()));

  // Read a few bytes at a time, the source gives the same lines.
  testing::FaultEnv shortReads;
  // Lines now span several reads, so the column reached and any half-finished character or line
  // end must carry over from one read to the next. The second view has no name yet and so gets its
  // own file.
  shortReads.setShortReads(3);
  ViewFile again;
  ASSERT_EQ(formatTextFile(shortReads, d.config, d.dir.prefix() + "source.txt", again), 1);
  EXPECT_EQ(d.dir.read("tmp/" + again.name), expected);
}

// A tab at column 75 would stop at 80, past the line, so it fills columns 75 to 78 with four
// blanks and the text goes on in the next line. Of an escape sequence only the control byte is
// dropped, and its printable rest stays. Some literals are split because a following b or c would
// be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTextFile,
    ::testing::Values(
        FormatCase{"LineFeedsEndLines", "one\r\ntwo\n\nthree\n", {"one", "two", "", "three"}},
        FormatCase{"HundredCharactersBecome79And21", std::string(100, 'c') + "\n",
                   {std::string(79, 'c'), std::string(21, 'c')}},
        FormatCase{"DoubleByteCharacterAtColumn79MovesWhole", std::string(78, 'a') + "\x93\xfa" + "b\n",
                   {std::string(78, 'a'), "\x93\xfa" "b"}},
        FormatCase{"TabAtColumn75FillsTheLineAndEndsIt", std::string(75, 't') + "\tnext\n",
                   {std::string(75, 't') + "    ", "next"}},
        FormatCase{"TabsStopEvery8Columns", "a\tb\tc\n", {"a       b       c"}},
        FormatCase{"ControlBytesAreDropped", "a\x1b[2Jb\x07\x0c" "c\n", {"a[2Jbc"}},
        FormatCase{"LastLineWithoutLineFeedIsShown", "first\nlast", {"first", "last"}},
        FormatCase{"EmptyFile", "", {}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The first call fails on the missing source, the second on a temporary directory that does not
// exist although the source does. In both cases the view must stay without a name, so that nothing
// tries to show a file that was never made.
TEST(FormatTextFileFails, WithoutASourceOrAScreenFile) {
  PagerDirs d;
  ViewFile view;
  EXPECT_EQ(formatTextFile(Env::host(), d.config, d.dir.prefix() + "none.txt", view), 0);
  d.dir.write("source.txt", "text\n");
  Config noTemp = d.config;
  noTemp.tempDir = d.dir.prefix() + "missing\\";
  EXPECT_EQ(formatTextFile(Env::host(), noTemp, d.dir.prefix() + "source.txt", view), 0);
  EXPECT_EQ(view.name, "");
}

}  // namespace
}  // namespace kobs
