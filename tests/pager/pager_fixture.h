// What the pager tests share: a temporary and a user directory, a config pointing at them,
// and screen files written as the reader's writers write them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "pager/screen_file.h"
#include "pager/view_file.h"
#include "platform/env.h"
#include "platform/terminal.h"
#include "support/temp_dir.h"

namespace kobs::testing {

class PagerDirs {
 public:
  PagerDirs() {
    dir.makeDir("tmp");
    dir.makeDir("usr");
    config.tempDir = dir.prefix() + "tmp\\";
    config.userDir = dir.prefix() + "usr\\";
    config.encoding = TerminalEncoding::kSjis;
  }

  // A screen file of the given header lines and body lines, under the view's name.
  void writeScreen(ViewFile& view, const std::vector<std::string>& header, const std::vector<std::string>& body) {
    ScreenFileWriter out(Env::host(), config);
    ASSERT_TRUE(out.replace(view));
    for (const std::string& line : header) out.addHeaderLine(line);
    for (const std::string& line : body) out.addBodyLine(line);
    ASSERT_TRUE(out.finish(view));
  }

  // An article of `lines` body lines "line 1", "line 2", ...
  void writeArticle(ViewFile& view, int lines) {
    writeScreen(view, articleHeader(), numberedLines(lines));
  }

  static std::vector<std::string> articleHeader() {
    return {"#12 board.test  86/05/01 12:00  KOB00001", "title of the note", "", "-------- text --------"};
  }

  static std::vector<std::string> numberedLines(int count, const std::string& prefix = "line ") {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
    return lines;
  }

  std::unique_ptr<File> open(const ViewFile& view) {
    std::unique_ptr<File> file;
    EXPECT_TRUE(Env::host().openFile(screenFilePath(config, view.name), OpenMode::kRead, &file));
    return file;
  }

  TempDir dir;
  Config config;
};

}  // namespace kobs::testing
