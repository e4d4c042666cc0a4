// Benchmark of the reader's board list: a store of 1,000 boards holding 1,000,000 articles
// (100 basenotes of 9 responses each per board) with #new on, the list built with the
// unread marks of users of three shapes: nothing read (every board stops at its first
// basenote), everything read (every index record of every board looked at, against a
// read-mark file of 100,000 marks), and every other board read. Prints the best of five
// builds of each, each from a store just opened (every unread state unknown).
//
// Then the keys of the article level on one board of that store, each carried out by the
// command interpreter as the reader does (the move, the read marks, the screen file
// written): the mean and the slowest of each key over many presses.
//
// Usage: reader_bench [boards]  (default 1000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/env.h"
#include "browse/navigation.h"
#include "console/console.h"
#include "pager/pager.h"
#include "reader/board_list.h"
#include "reader/reader_command.h"
#include "reader/reader_session.h"
#include "users/user_file.h"
#include "store/note_store.h"
#include "users/seq_file.h"

namespace kobs {
namespace {

constexpr int kBasenotes = 100;
constexpr int kResponses = 9;

std::string boardName(int b) { return "sig.bench" + std::to_string(b); }

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fclose(f);
}

void buildStore(const std::string& root, int boards) {
  std::string catalog;
  char buf[256];
  for (int b = 0; b < boards; ++b) {
    std::string file = "b" + std::to_string(b);
    std::snprintf(buf, sizeof buf, "%-35s %-35s %-7s \r\n", boardName(b).c_str(), "bench board", file.c_str());
    catalog += buf;
    std::string index, notes;
    for (int n = 1; n <= kBasenotes; ++n) {
      std::snprintf(buf, sizeof buf, "%06d %8s %-8s %06d %-73s\r\n", n, "95/03/01", "xyz00001", kResponses, "title");
      index += buf;
      for (int r = 0; r <= kResponses; ++r) {
        std::snprintf(buf, sizeof buf, "%06d %06d %8s %5s %-8s %-18s %010d %012d\r\n", n, r, "95/03/01", "12:34",
                      "xyz00001", "handle", 0, 0);
        notes += buf;
      }
    }
    writeFile(root + "/log/" + file + "i.kob", index);
    writeFile(root + "/log/" + file + "n.kob", notes);
    writeFile(root + "/log/" + file + "r.kob", "");
  }
  writeFile(root + "/log/notefile.kob", catalog);
}

// The read marks of a user who read every board whose number `readEvery` divides.
void writeMarks(const std::string& path, int boards, int readEvery) {
  std::vector<std::string> names;
  for (int b = 0; b < boards; ++b) {
    if (readEvery > 0 && b % readEvery == 0) names.push_back(boardName(b));
  }
  std::sort(names.begin(), names.end());
  std::string marks;
  char buf[64];
  for (const std::string& name : names) {
    for (int n = 1; n <= kBasenotes; ++n) {
      std::snprintf(buf, sizeof buf, "%-36s %06d %06d\r\n", name.c_str(), n, kResponses);
      marks += buf;
    }
  }
  writeFile(path, marks);
}

double bestBuildMs(Config& config, const std::string& marksPath, int* rows) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    NoteStore store(Env::host(), config);
    store.openCatalog();
    store.readCatalogRecord(0);
    store.pendingCatalog = store.currentCatalog;
    store.selectBoard();
    SeqFile marks(Env::host());
    marks.setFilename(marksPath);
    marks.open();
    ViewFile view;
    view.name = "kobs0000.tmp";
    auto start = std::chrono::steady_clock::now();
    if (!writeBoardList(store, view, "abcd1234", marks)) {
      std::fprintf(stderr, "the board list could not be written\n");
      std::exit(1);
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms < best) best = ms;
    *rows = view.lineCount - 2;
  }
  return best;
}

// Presses each key many times on board `board` and prints its mean and slowest time.
void timeArticleKeys(Config& config, const std::string& marksPath, int board) {
  NoteStore store(Env::host(), config);
  store.openCatalog();
  UserFile users(Env::host(), config);
  Console console(config, Env::host());
  Pager pager(console, Env::host(), config);
  SeqFile marks(Env::host());
  marks.setFilename(marksPath);
  marks.open();
  ReaderSession session(Env::host(), config, console, pager, store, users, marks);
  session.view.name = "kobs0000.tmp";
  if (!selectBoardByNumber(store, board) || !openFirstArticle(store, session.view)) {
    std::fprintf(stderr, "the board could not be opened\n");
    std::exit(1);
  }
  marks.setBoard(store.pendingCatalog.boardName);
  struct Key {
    int key;
    const char* what;
  } keys[] = {{' ', "blank (next article)"}, {'n', "n (mark, next)"},   {'l', "l (mark, next unread)"},
              {'N', "N (next unread basenote)"}, {'*', "* (last response)"}, {'=', "= (basenote)"},
              {'J', "J (next basenote)"},    {8, "8 (previous)"},      {'C', "C (reset mark)"},
              {'U', "U (drop basenote)"}};
  std::printf("article level, board %d of %d articles, screen files in %s\n"
              "  (mean, 99th percentile and slowest of 2000 presses; goal under 5 ms):\n",
              board + 1, store.noteRecordCount(), config.tempDir.c_str());
  for (const Key& k : keys) {
    std::vector<double> times;
    const int presses = 2000;
    for (int i = 0; i < presses; ++i) {
      // Each press starts from another article of the board (untimed), so that no key
      // is measured only where it cannot move.
      int32_t at = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % store.noteRecordCount());
      store.readNoteRecord(at);
      int32_t base = store.currentNote.basenote, response = store.currentNote.response;
      jumpToBasenote(store, session.view, base);
      jumpToResponse(store, session.view, response);
      session.show = true;
      session.view.status.clear();  // so that l, n, N go on moving instead of leaving
      auto start = std::chrono::steady_clock::now();
      readerCommand(session, k.key);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    double total = 0;
    for (double t : times) total += t;
    std::printf("  %-28s %7.3f ms  %7.3f ms  %7.3f ms\n", k.what, total / presses, times[presses * 99 / 100],
                times.back());
  }
}

}  // namespace
}  // namespace kobs

int main(int argc, char** argv) {
  using namespace kobs;
  int boards = argc > 1 ? std::atoi(argv[1]) : 1000;
  char pattern[] = "/tmp/kobs-reader-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string root = pattern;
  for (const char* d : {"/log", "/tmp"}) std::system(("mkdir -p " + root + d).c_str());
  buildStore(root, boards);
  Config config;
  config.logDir = root + "\\log\\";
  config.tempDir = root + "\\tmp\\";
  config.markNewBoards = true;
  std::printf("board list of %d boards, %d articles, #new on (best of 5):\n", boards,
              boards * kBasenotes * (kResponses + 1));
  struct Shape {
    const char* what;
    int readEvery;
  } shapes[] = {{"nothing read", 0}, {"everything read", 1}, {"every other board read", 2}};
  for (const Shape& s : shapes) {
    std::string marks = root + "/marks.seq";
    writeMarks(marks, boards, s.readEvery);
    int rows = 0;
    double ms = bestBuildMs(config, marks, &rows);
    std::printf("  %-24s %8.1f ms  (%d rows; goal under 200 ms)\n", s.what, ms, rows);
  }
  std::string marks = root + "/marks.seq";
  writeMarks(marks, boards, 2);
  timeArticleKeys(config, marks, boards / 2);
  // The same with the screen files in memory: what the keys cost besides the disk's work
  // for the screen file that each move writes anew.
  char shm[] = "/dev/shm/kobs-reader-bench-XXXXXX";
  if (mkdtemp(shm) != nullptr) {
    config.tempDir = std::string(shm) + "\\";
    timeArticleKeys(config, marks, boards / 2);
    std::system((std::string("rm -rf ") + shm).c_str());
  }
  std::system(("rm -rf " + root).c_str());
  return 0;
}
