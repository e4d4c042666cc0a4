// Whole texts between Shift-JIS CR LF files and UTF-8 LF for an editor: line ends, the
// final Ctrl-Z, characters without a Shift-JIS form named by line, bytes that would not
// come back the same.
#include "platform/file_charset.h"

#include <gtest/gtest.h>

namespace kobs {
namespace {

TEST(FileCharset, ShiftJisCrLfBecomesUtf8LfAndBack) {
  // "あ" is 82 A0 in Shift-JIS and E3 81 82 in UTF-8; "表" holds a backslash trail byte.
  Utf8Text utf8 = convertToUtf8Text("a\x82\xa0\r\n\x95\x5c\r\n\x1a");
  EXPECT_TRUE(utf8.lossless);
  EXPECT_EQ(utf8.text, "a\xe3\x81\x82\n\xe8\xa1\xa8\n");
  SjisText back = convertToSjisText(utf8.text, "\x81\xac");
  EXPECT_TRUE(back.lostLines.empty());
  EXPECT_EQ(back.text, "a\x82\xa0\r\n\x95\x5c\r\n");
  // CR LF written by the editor stays one line end.
  EXPECT_EQ(convertToSjisText("x\r\ny\n", "?").text, "x\r\ny\r\n");
}

TEST(FileCharset, CharactersWithoutAShiftJisFormAreNamedByLine) {
  // A snowman on line 2, a stray continuation byte and a cut sequence on line 4.
  SjisText back = convertToSjisText("ok\nb\xe2\x98\x83" "c\nok\n\x80z\xe3\x81", "\x81\xac");
  EXPECT_EQ(back.lostLines, (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(back.text, "ok\r\nb\x81\xac" "c\r\nok\r\n\x81\xacz\x81\xac");
}

TEST(FileCharset, BytesThatWouldNotComeBackAreNoticed) {
  EXPECT_FALSE(convertToUtf8Text("\xa0").lossless);      // starts no character
  EXPECT_FALSE(convertToUtf8Text("\x81").lossless);      // a lead byte alone
  EXPECT_TRUE(convertToUtf8Text("\xb1\xb2").lossless);   // half-width katakana
}

}  // namespace
}  // namespace kobs
