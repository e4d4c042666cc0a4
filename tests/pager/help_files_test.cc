// The six help files shipped in help/: Shift-JIS text with CR LF line ends, every line within
// the viewer's 79 columns (so none is broken), two header lines, and one file for each
// prompt that offers '?'.
#include <gtest/gtest.h>

#include <string>

#include "pager/pager.h"
#include "support/temp_dir.h"
#include "text/sjis.h"

namespace kobs {
namespace {

TEST(HelpFiles, AreShiftJisLinesOfAt79ColumnsWithCrLf) {
  for (std::string_view name : {kNotesHelpFile, kViewerHelpFile, kIndexHelpFile, kBoardHelpFile,
                                kResponseIndexHelpFile, kUploadHelpFile}) {
    SCOPED_TRACE(std::string(name));
    std::string text = testing::readHostFile(std::string(KOBS_SOURCE_DIR) + "/help/" + std::string(name));
    ASSERT_GT(text.size(), 0u);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    int lines = 0;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      std::string line = text.substr(at, end - at);
      EXPECT_LE(line.size(), 79u) << line;
      for (size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        EXPECT_TRUE(c >= 0x20 && c != 0x7F) << line;
        EXPECT_NE(sjisByteType(line, static_cast<long>(i)), kSjisIllegal) << line;
      }
      EXPECT_NE(sjisByteType(line + "x", static_cast<long>(line.size())), kSjisTrail) << line;
      at = end + 2;
      ++lines;
    }
    EXPECT_GT(lines, 2);
  }
}

}  // namespace
}  // namespace kobs
