// `kobs r` on a large store against `cp -r` of the same store's directory, side by side.
// Two stores: the one import_bench builds (its generated log of more than 50 MB imported
// by `kobs l`: many small boards, where what each file costs beside its bytes weighs
// most; most of its boards are left as they are by a rebuild, so it is also expired with
// `kobs d`, which rewrites every board), and one of a few large boards built with the store's own API (boards of basenotes
// with responses, some articles stored twice and some replaced texts left unreferenced, as
// imports leave them), where the time goes to the bytes. For each, round after round, the
// directory is copied with cp -r and the copy rebuilt by the kobs executable beside this
// program. Prints both times and their ratio (goal: at most 2), and, since the rebuild puts
// every new file on the disk before it renames it and cp -r does not, also the time of a
// cp -r followed by a sync of the copied files.
//
// Each timed command starts from a settled disk, as a store that has been in use for a
// while is: the built store and each copy are synced (untimed) first, so that no command
// pays for, or profits from, the writing back of another's files. The store's files are in
// the page cache for every command alike. The median of the rounds is taken, as other work
// on the machine can slow any single round.
//
// Then the rebuild's own threads, side by side in one run: the same rebuild in this
// process with the commit thread and the four closing threads, with only one of them, and
// with neither (every step on the copying thread), so that each thread shows what it earns.
//
// Usage: rebuild_bench [boards basenotes-per-board responses-per-basenote text-bytes [keep]]
// Without arguments both stores are measured; with them, only a store of that shape built
// with the store's API (the second store is `20 500 9 1000`: 100,000 articles, 138 MB).
// With "keep" the built store is left in place (its path is printed) for profiling; alone,
// it keeps the store of import_bench.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "maintenance/expire_rebuild.h"
#include "platform/env.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "import_setup.h"
#include "../tests/support/null_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string articleText(int base, int response, int bytes) {
  std::string line = "basenote " + std::to_string(base) + " response " + std::to_string(response) +
                     " \x93\xFA\x96\x7B\x8C\xEA text of the article\r\n";
  std::string text;
  while (static_cast<int>(text.size()) < bytes) text += line;
  return text;
}

// Fills the store in storeDir\log\ with the given shape. Returns the article count.
long buildStore(const std::string& storeDir, int boards, int basenotes, int responses, int textBytes) {
  kobs::Config config;
  config.logDir = storeDir + "\\log\\";
  kobs::NoteStore store(kobs::Env::host(), config);
  store.setSortOnClose(true);
  if (store.openCatalog() != kobs::CatalogOpen::kOpened) return 0;
  long articles = 0;
  for (int b = 0; b < boards; ++b) {
    char file[16];
    std::snprintf(file, sizeof file, "%03dbe", b + 1);
    store.pendingCatalog.fileName = file;
    store.pendingCatalog.boardName = "bench.board" + std::to_string(b);
    store.pendingCatalog.boardTitle = "a board of the benchmark";
    store.pendingCatalog.kind = ' ';
    if (!store.selectBoard()) return 0;
    for (int n = 1; n <= basenotes; ++n) {
      for (int r = 0; r <= responses; ++r) {
        std::string text = articleText(n, r, textBytes);
        // Every seventh article was replaced once: its old text stays behind, unreferenced.
        if ((n + r) % 7 == 0) store.appendText(text);
        kobs::NoteRecord& note = store.currentNote;
        note.basenote = n;
        note.response = r;
        note.date = r < responses / 2 ? "92/11/30" : "92/12/24";
        note.time = "21:05";
        note.author = "abc" + std::to_string(10000 + (n * 31 + r) % 9000);
        note.handle = "a handle";
        note.size = static_cast<int64_t>(text.size());
        note.offset = store.textEnd();
        store.appendText(text);
        store.writeNoteRecord(store.noteRecordCount());
        // Every eleventh article was stored twice in a row.
        if ((n * 3 + r) % 11 == 0) {
          note.offset = store.textEnd();
          store.appendText(text);
          store.writeNoteRecord(store.noteRecordCount());
        }
        if (r == 0) {
          kobs::IndexRecord& index = store.currentIndex;
          index.number = n;
          index.date = note.date;
          index.author = note.author;
          index.responseCount = responses;
          index.title = "the title of basenote " + std::to_string(n);
          store.writeIndexRecord(store.indexRecordCount());
        }
        ++articles;
      }
    }
  }
  return articles;
}

uint64_t directoryBytes(const std::string& dir) {
  uint64_t total = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) total += e.file_size();
  }
  return total;
}

int run(const std::string& command) {
  int status = std::system(command.c_str());
  return status;
}

// Times cp -r and `kobs <mode>` side by side on copies of the store in `original` and
// prints the figures. The goal against cp -r alone (at most twice its time) is the rebuild's
// on the import benchmark's store (`plainCopyGoal`); every store and mode has the goal
// against cp -r followed by the sync of the copy. False when a command failed.
bool measure(const std::string& kobs, const std::string& base, const std::string& original,
             const std::string& mode = "r", bool plainCopyGoal = false) {
  run("sync");
  uint64_t before = directoryBytes(original + "/log");
  std::vector<double> copies, syncedCopies, rebuilds;
  uint64_t after = 0;
  const int rounds = 7;
  for (int round = 1; round <= rounds; ++round) {
    std::string copy = base + "/copy" + std::to_string(round);
    std::string synced = base + "/synced" + std::to_string(round);
    Clock::time_point start = Clock::now();
    run("cp -r '" + original + "' '" + synced + "' && sync '" + synced + "'/log/*");
    syncedCopies.push_back(secondsSince(start));
    std::filesystem::remove_all(synced);
    start = Clock::now();
    int cpStatus = run("cp -r '" + original + "' '" + copy + "'");
    copies.push_back(secondsSince(start));
    run("sync");
    start = Clock::now();
    int rStatus = run("cd '" + copy + "' && '" + kobs + "' " + mode + " > /dev/null");
    rebuilds.push_back(secondsSince(start));
    if (cpStatus != 0 || rStatus != 0) {
      std::printf("rebuild_bench: cp -r answered %d, kobs %s answered %d\n", cpStatus, mode.c_str(), rStatus);
      return false;
    }
    after = directoryBytes(copy + "/log");
    std::printf("round %d: cp -r %.3f s, cp -r and sync %.3f s, kobs %s %.3f s, ratio to cp -r %.2f\n", round,
                copies.back(), syncedCopies.back(), mode.c_str(), rebuilds.back(), rebuilds.back() / copies.back());
    std::filesystem::remove_all(copy);
  }
  std::sort(copies.begin(), copies.end());
  std::sort(rebuilds.begin(), rebuilds.end());
  std::sort(syncedCopies.begin(), syncedCopies.end());
  const size_t m = rounds / 2;
  double ratio = rebuilds[m] / copies[m];
  std::string goal = !plainCopyGoal ? "" : ratio <= 2.0 ? " (goal: at most 2.00) met" : " (goal: at most 2.00) NOT MET";
  std::printf("median: cp -r %.3f s, kobs %s %.3f s (%.0f MB/s), ratio %.2f%s\n", copies[m], mode.c_str(), rebuilds[m],
              before / 1e6 / rebuilds[m], ratio, goal.c_str());
  double synced = rebuilds[m] / syncedCopies[m];
  std::printf("median: cp -r and sync %.3f s, ratio of kobs %s to it %.2f (goal: at most 1.00) %s\n", syncedCopies[m],
              mode.c_str(), synced, synced <= 1.0 ? "met" : "NOT MET");
  std::printf("log\\ after kobs %s: %.1f MB\n", mode.c_str(), after / 1e6);
  return true;
}

// The rebuild in this process with each arrangement of its threads, on fresh copies of the
// store, round after round; prints the medians.
bool measureThreads(const std::string& base, const std::string& original, const std::string& date) {
  struct Arrangement {
    const char* name;
    kobs::RebuildThreads threads;
  } arrangements[] = {
      {"commit thread and 4 closing threads", {1, 4}},
      {"commit thread only", {1, 0}},
      {"4 closing threads only", {0, 4}},
      {"no threads", {0, 0}},
  };
  const int rounds = 5;
  std::vector<std::vector<double>> times(std::size(arrangements));
  kobs::testing::NullTerminal quiet;  // the in-process rebuilds print their bars into it
  for (int round = 0; round < rounds; ++round) {
    for (size_t a = 0; a < std::size(arrangements); ++a) {
      std::string copy = base + "/threads";
      if (run("cp -r '" + original + "' '" + copy + "' && sync") != 0) return false;
      kobs::Config config;
      config.logDir = copy + "/log\\";
      Clock::time_point start = Clock::now();
      bool ok;
      {
        kobs::ScopedConsole console(&quiet);
        ok = kobs::expireAndRebuild(kobs::Env::host(), config, date, arrangements[a].threads);
      }
      times[a].push_back(secondsSince(start));
      std::filesystem::remove_all(copy);
      if (!ok) return false;
    }
  }
  for (size_t a = 0; a < std::size(arrangements); ++a) {
    std::sort(times[a].begin(), times[a].end());
    std::printf("  %s: %.3f s (median of %d)\n", arrangements[a].name, times[a][rounds / 2], rounds);
  }
  return true;
}

// A fresh store directory under `base` with the directories and kobs.cfg of a rebuild.
std::string makeStoreDirectory(const std::string& base, const std::string& name) {
  std::string dir = base + "/" + name;
  for (const char* d : {"log", "usr", "upl", "tmp", "prf", "mcr"}) std::filesystem::create_directories(dir + "/" + d);
  kobs::writeWholeFile(kobs::Env::host(), dir + "\\kobs.cfg",
                       "#log\r\nlog\\\r\n#usr\r\nusr\\\r\n#upl\r\nupl\\\r\n#tmp\r\ntmp\\\r\n"
                       "#prf\r\nprf\\\r\n#mcr\r\nmcr\\\r\n#trm\r\ndumb\r\n#enc\r\nsjis\r\n");
  return dir;
}

// The store of import_bench: its log imported once, the log itself then removed.
bool buildImportedStore(const std::string& kobs, const std::string& dir) {
  std::filesystem::create_directories(dir);
  kobs::bench::LogFigures figures;
  if (!kobs::bench::prepareImportDirectory(dir, 1.0, &figures)) return false;
  Clock::time_point start = Clock::now();
  if (run("cd '" + dir + "' && '" + kobs + "' l bench.log > /dev/null") != 0) return false;
  std::filesystem::remove(dir + "/bench.log");
  std::printf("store of import_bench: %.1f MB log, %lld articles on %d boards imported in %.2f s\n", figures.bytes / 1e6,
              static_cast<long long>(figures.articles), figures.boards, secondsSince(start));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool shaped = argc > 4;
  int boards = shaped ? std::atoi(argv[1]) : 20;
  int basenotes = shaped ? std::atoi(argv[2]) : 500;
  int responses = shaped ? std::atoi(argv[3]) : 9;
  int textBytes = shaped ? std::atoi(argv[4]) : 1000;
  bool keep = argc > 5 && std::string(argv[5]) == "keep";

  std::string kobs = (std::filesystem::path(kobs::Env::host().executablePath()).parent_path() / "kobs").string();
  if (!std::filesystem::exists(kobs)) {
    std::printf("rebuild_bench: no kobs executable at %s\n", kobs.c_str());
    return 1;
  }
  std::string base = (std::filesystem::temp_directory_path() / "kobs-rebuild-bench-XXXXXX").string();
  if (::mkdtemp(base.data()) == nullptr) return 1;

  if (!shaped) {
    std::string imported = base + "/imported";
    if (!buildImportedStore(kobs, imported)) {
      std::printf("rebuild_bench: the store of import_bench could not be built\n");
      return 1;
    }
    if (argc > 1 && std::string(argv[1]) == "keep") {
      std::printf("store kept in %s\n", imported.c_str());
      return 0;
    }
    if (!measure(kobs, base, imported, "r", true)) return 1;
    // The same store expired, which rewrites every board (its articles are dated in 1995).
    std::printf("the same store expired (every board rewritten):\n");
    if (!measure(kobs, base, imported, "d 95/06/01")) return 1;
    std::printf("threads of kobs d 95/06/01 on that store:\n");
    if (!measureThreads(base, imported, "95/06/01")) return 1;
    std::filesystem::remove_all(imported);
  }

  std::string original = makeStoreDirectory(base, "store");
  Clock::time_point start = Clock::now();
  long articles = buildStore(original, boards, basenotes, responses, textBytes);
  if (articles == 0) {
    std::printf("rebuild_bench: the store could not be built\n");
    return 1;
  }
  std::printf("store of %d boards, %ld articles, %.1f MB in log\\ (built in %.2f s)\n", boards, articles,
              directoryBytes(original + "/log") / 1e6, secondsSince(start));
  if (!measure(kobs, base, original)) return 1;
  std::printf("threads of kobs r on that store:\n");
  if (!measureThreads(base, original, "00/00/00")) return 1;
  if (keep) {
    std::printf("store kept in %s\n", original.c_str());
  } else {
    std::filesystem::remove_all(base);
  }
  return 0;
}
