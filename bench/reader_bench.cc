// Benchmark of the reader's board list: a store of 1,000 boards holding 1,000,000 articles
// (100 basenotes of 9 responses each per board) with #new on, the list built with the
// unread marks of users of three shapes: nothing read (every board stops at its first
// basenote), everything read (every index record of every board looked at, against a
// read-mark file of 100,000 marks), and every other board read. Prints the best of five
// builds of each, each from a store just opened (every unread state unknown).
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
#include "reader/board_list.h"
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
  std::system(("rm -rf " + root).c_str());
  return 0;
}
