// How long the reader's pages take to appear, through the Console on a null terminal: the
// first screen of an article of 10,000 lines and each page move to its end, and opening a
// list of 100,000 rows (the note index of a large board) with each page move in it. Shapes:
// ASCII and Japanese text, the full-screen and the line-by-line form, a screen that takes
// UTF-8 (every row converted), the selection starting at the top or at the list's end, and
// the next-unread search over the whole list. Goal: under 20 ms for a first screen, under
// 2 ms for a page move.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "pager/list_browser.h"
#include "pager/pager.h"
#include "pager/screen_file.h"
#include "platform/charset.h"
#include "platform/env.h"
#include "platform/terminal.h"

namespace kobs {
namespace {

using Clock = std::chrono::steady_clock;

// Takes everything and shows nothing; keys are scripted. With utf8 set, output is converted
// as for a UTF-8 screen first.
class NullTerminal final : public Terminal {
 public:
  explicit NullTerminal(bool utf8) : utf8_(utf8) {}
  void script(const std::string& keys) {
    keys_.assign(keys.begin(), keys.end());
  }
  void write(std::string_view text) override {
    bytes_ += text.size();
    if (utf8_) {
      converted_.clear();
      encoder_.convert(text, &converted_);
    }
  }
  void flush() override {}
  int readByte() override {
    if (keys_.empty()) return kEndOfInput;
    int c = static_cast<unsigned char>(keys_.front());
    keys_.pop_front();
    return c;
  }
  bool byteWaiting(int) override { return !keys_.empty(); }
  bool inputEnded() const override { return keys_.empty(); }
  bool isInteractive() const override { return false; }

 private:
  bool utf8_;
  std::deque<char> keys_;
  size_t bytes_ = 0;
  Cp932ToUtf8 encoder_;
  std::string converted_;
};

struct Result {
  double firstMs;
  double perMoveMs;
  int moves;
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string benchDirectory() {
  char pattern[] = "/tmp/kobs-pager-bench-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return dir;
}

void writeScreen(Env& env, const Config& config, ViewFile& view, int headerLines, int32_t rows, bool japanese,
                 bool listRows) {
  ScreenFileWriter out(env, config);
  if (!out.replace(view)) std::exit(1);
  for (int i = 0; i < headerLines; ++i) out.addHeaderLine("header line " + std::to_string(i));
  char row[128];
  for (int32_t i = 0; i < rows; ++i) {
    if (listRows) {
      std::snprintf(row, sizeof row, "    %05d%c86/05/01 KOB%05d %3d title of basenote %d", i + 1,
                    i + 1 == rows ? '+' : ' ', i % 100000, i % 1000, i);
    } else if (japanese) {
      std::snprintf(row, sizeof row, "%06d \x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd \x82\xa0\x82\xa2"
                    "\x82\xa4\x82\xa6\x82\xa8 \xb1\xb2\xb3 line of the article text", i);
    } else {
      std::snprintf(row, sizeof row, "%06d a line of the article's text, long enough to fill most of the row ...", i);
    }
    out.addBodyLine(row);
  }
  if (!out.finish(view)) std::exit(1);
}

// The article menu: the first screen (left with 'q'), then blank to the end.
Result pageArticle(Config config, bool japanese, bool utf8) {
  Env& env = Env::host();
  NullTerminal terminal(utf8);
  ScopedConsole scope(&terminal);
  Console console(config, env);
  Pager pager(console, env, config);
  ViewFile view;
  writeScreen(env, config, view, kArticleHeaderLines, 10000, japanese, false);

  terminal.script("q");
  Clock::time_point start = Clock::now();
  pager.notesMenu(view);
  double first = millisecondsSince(start);

  const int32_t height = pager.pageHeight();
  int moves = 0;
  for (int32_t top = 0; top + height < view.lineCount; top += height - 5) ++moves;
  terminal.script(std::string(static_cast<size_t>(moves) + 1, ' '));
  start = Clock::now();
  pager.notesMenu(view);
  double all = millisecondsSince(start);
  removeScreenFile(env, config, view);
  return {first, (all - first) / moves, moves};
}

// The note index: opening it on a start number (0: the top; else the last row), then pages.
Result browseIndex(Config config, int32_t start, const std::string& firstKeys) {
  Env& env = Env::host();
  NullTerminal terminal(false);
  ScopedConsole scope(&terminal);
  Console console(config, env);
  Pager pager(console, env, config);
  ViewFile view;
  writeScreen(env, config, view, kListHeaderLines, 100000, false, true);

  terminal.script(firstKeys + "q");
  Clock::time_point start0 = Clock::now();
  browseList(pager, view, kIndexPrompt, start);
  double first = millisecondsSince(start0);

  const int moves = 500;
  std::string keys;
  for (int i = 0; i < moves; ++i) keys += i % 50 < 25 ? ' ' : '\b';
  terminal.script(keys + "q");
  start0 = Clock::now();
  browseList(pager, view, kIndexPrompt, 0);
  double all = millisecondsSince(start0);
  removeScreenFile(env, config, view);
  return {first, (all - first) / moves, moves};
}

void report(const char* what, const Result& r) {
  std::printf("%-58s first %7.3f ms   per move %6.3f ms (%d moves)%s\n", what, r.firstMs, r.perMoveMs, r.moves,
              r.firstMs < 20 && r.perMoveMs < 2 ? "" : "   ** over the goal");
}

// The best of a few runs: the figures are about the program, not about other load.
template <typename F>
Result best(F run) {
  Result b{1e9, 1e9, 0};
  for (int i = 0; i < 5; ++i) {
    Result r = run();
    b.firstMs = std::min(b.firstMs, r.firstMs);
    b.perMoveMs = std::min(b.perMoveMs, r.perMoveMs);
    b.moves = r.moves;
  }
  return b;
}

}  // namespace
}  // namespace kobs

int main() {
  using namespace kobs;
  std::string dir = benchDirectory();
  Config full;
  full.tempDir = dir + "\\";
  full.userDir = dir + "\\";
  full.terminal = TerminalKind::kPc98;
  full.encoding = TerminalEncoding::kSjis;
  Config dumb = full;
  dumb.terminal = TerminalKind::kDumb;

  std::printf("pager: goal under 20 ms for the first screen, under 2 ms per page move (page height 23)\n");
  report("article, 10,000 lines, ASCII, full screen", best([&] { return pageArticle(full, false, false); }));
  report("article, 10,000 lines, Japanese, full screen", best([&] { return pageArticle(full, true, false); }));
  report("article, 10,000 lines, Japanese, full screen, UTF-8", best([&] { return pageArticle(full, true, true); }));
  report("article, 10,000 lines, Japanese, line by line", best([&] { return pageArticle(dumb, true, false); }));
  report("note index, 100,000 rows, from the top", best([&] { return browseIndex(full, 0, ""); }));
  report("note index, 100,000 rows, starting on the last row", best([&] { return browseIndex(full, 100000, ""); }));
  report("note index, 100,000 rows, next unread at the end ('l')", best([&] { return browseIndex(full, 0, "l"); }));
  report("note index, 100,000 rows, line by line", best([&] { return browseIndex(dumb, 0, ""); }));
  ::rmdir(dir.c_str());
  return 0;
}
