// Time to write an article into the screen file (what the reader does before the first page
// of an article shows), and to print it, for articles of 10,000 lines in several shapes:
// short ASCII lines, full Shift-JIS lines that break at column 79, long lines of 300 bytes,
// LF-only text, and a JIS-coded mail. The print goes through the console into a terminal
// that drops what it gets.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "browse/article_display.h"
#include "platform/env.h"
#include "platform/terminal.h"
#include "store/note_store.h"

namespace {

using namespace kobs;

class NullTerminal final : public Terminal {
 public:
  void write(std::string_view text) override { bytes += text.size(); }
  void flush() override {}
  int readByte() override { return kEndOfInput; }
  bool byteWaiting(int) override { return false; }
  bool inputEnded() const override { return true; }
  bool isInteractive() const override { return false; }
  size_t bytes = 0;
};

std::string lines(int count, const std::string& line) {
  std::string text;
  text.reserve(static_cast<size_t>(count) * line.size());
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

std::string articleText(int shape) {
  std::string kanji;
  for (int i = 0; i < 45; ++i) kanji += "\x93\xfa\x96\x7b";  // 180 bytes: breaks at column 79
  switch (shape) {
    case 0: return lines(10000, "A short line of an article, as most are.\r\n");
    case 1: return lines(10000, kanji + "\r\n");
    case 2: return lines(10000, std::string(300, 'x') + "\r\n");
    case 3: return lines(10000, "A line that ends in a line feed alone.\n");
    default: return "From someone@example.com Mar 07 13:30:00 1995\r\nSubject: =?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=\r\n\r\n" +
                    lines(10000, "\x1b$BF|K\\F|K\\F|K\\F|K\\F|K\\\x1b(B and some text\r\n");
  }
}

const char* const kShapeNames[] = {"short lines", "Shift-JIS lines", "300-byte lines", "LF-only lines", "JIS mail"};

// One board holding one article of the shape, in a fresh directory.
class OneArticleStore {
 public:
  explicit OneArticleStore(int shape) {
    char tmpl[] = "/tmp/kobs-display-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::filesystem::create_directory(dir_ + "/tmp");
    config_.logDir = dir_ + "\\";
    config_.tempDir = dir_ + "\\tmp\\";
    bool mail = shape == 4;
    std::string name = mail ? "mailbox.pcs01234" : "board.name";
    store_ = std::make_unique<NoteStore>(Env::host(), config_);
    store_->openCatalog();
    store_->pendingCatalog = CatalogRecord{"001bo", name, "title", mail ? '*' : ' '};
    store_->selectBoard();
    std::string text = articleText(shape);
    store_->currentIndex = IndexRecord{1, "95/03/07", "pcs01234", mail ? 1 : 0, "title", ' '};
    store_->writeIndexRecord(0);
    NoteRecord note{1, mail ? 1 : 0, "95/03/07", "13:30", "pcs01234", "handle",
                    static_cast<int64_t>(text.size()), store_->textEnd()};
    store_->appendText(text);
    store_->currentNote = note;
    store_->writeNoteRecord(0);
    store_->closeBoard();
    store_->forgetOpenBoard();
    store_->selectBoard();
    store_->findArticle(1, mail ? 1 : 0);
    store_->findBasenote(1);
  }
  ~OneArticleStore() {
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  NoteStore& store() { return *store_; }

 private:
  std::string dir_;
  Config config_;
  std::unique_ptr<NoteStore> store_;
};

void BM_ShowArticle(benchmark::State& state) {
  int shape = static_cast<int>(state.range(0));
  OneArticleStore board(shape);
  ViewFile view{"kobs0000.tmp", "", 0};
  for (auto _ : state) benchmark::DoNotOptimize(showArticle(board.store(), view));
  state.SetLabel(std::string(kShapeNames[shape]) + ", " + std::to_string(view.lineCount - 4) + " screen lines");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * board.store().currentNote.size);
}
BENCHMARK(BM_ShowArticle)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_PrintArticle(benchmark::State& state) {
  int shape = static_cast<int>(state.range(0));
  OneArticleStore board(shape);
  NullTerminal terminal;
  ScopedConsole scope(&terminal);
  for (auto _ : state) printArticle(board.store());
  state.SetLabel(kShapeNames[shape]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * board.store().currentNote.size);
}
BENCHMARK(BM_PrintArticle)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
