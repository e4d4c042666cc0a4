// The reader's operations on one large board: 1,000,000 note records under 100,000
// basenotes, with a user who has read everything. Two shapes of board: every basenote
// with nine responses, and a skewed one (most basenotes without responses, a few with tens
// of thousands). Measured, each as the median of many calls:
//   - every move of the cursor, and next unread in both forms from the first basenote to
//     the last with nothing unread (goal: under 1 ms each; the first pass over the basenotes
//     after the board is opened also reads the index file's table, shown apart);
//   - a search for a text that no record holds, from the first article (goal: no slower
//     than `grep -c` of the text over the board's note file and text file);
//   - writing the note index (goal: no slower than awk writing as many 81-byte lines).
// The board's files are in the page cache for every command alike; the screen files are
// written to /dev/shm when there is one.
//
// Usage: browse_bench [keep]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browse/article_display.h"
#include "browse/article_search.h"
#include "browse/navigation.h"
#include "browse/next_unread.h"
#include "browse/note_index.h"
#include "browse/response_index.h"
#include "config/config.h"
#include "platform/env.h"
#include "store/note_store.h"
#include "users/seq_file.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kBasenotes = 100000;
constexpr long kNotes = 1000000;
const char* const kBoard = "fj.bench";

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Median time of `rounds` calls, in seconds; `setup`, untimed, before each.
double median(int rounds, const std::function<void()>& call, const std::function<void()>& setup = [] {}) {
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    setup();
    auto start = Clock::now();
    call();
    t.push_back(seconds(start));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

double timeCommand(const std::string& command, int rounds) {
  return median(rounds, [&] {
    if (std::system(command.c_str()) == -1) std::printf("could not run: %s\n", command.c_str());
  });
}

// The responses of each basenote for a shape: "even" gives every basenote 9; "skewed"
// gives 99,900 basenotes none, and spreads the other 900,000 articles over 100.
std::vector<long> responseCounts(const std::string& shape) {
  std::vector<long> counts(kBasenotes, 9);
  if (shape == "skewed") {
    std::fill(counts.begin(), counts.end(), 0);
    long left = kNotes - kBasenotes;
    for (long i = 0; i < 100; ++i) {
      long n = left / (100 - i);
      counts[static_cast<size_t>(i * 997 % kBasenotes)] = n;
      left -= n;
    }
  }
  return counts;
}

// Writes the board's three files, the catalogue and a read-mark file in which every
// basenote is read up to its count.
bool buildBoard(const std::string& dir, const std::vector<long>& counts) {
  FILE* index = std::fopen((dir + "/001fjbei.kob").c_str(), "wb");
  FILE* notes = std::fopen((dir + "/001fjben.kob").c_str(), "wb");
  FILE* text = std::fopen((dir + "/001fjber.kob").c_str(), "wb");
  FILE* marks = std::fopen((dir + "/user0001.seq").c_str(), "wb");
  FILE* catalog = std::fopen((dir + "/notefile.kob").c_str(), "wb");
  if (!index || !notes || !text || !marks || !catalog) return false;
  std::fprintf(catalog, "%-35s %-35s %-7s%c\r\n", kBoard, "a large board", "001fjbe", ' ');
  long offset = 0;
  for (long b = 0; b < kBasenotes; ++b) {
    long number = b + 1;
    long count = counts[static_cast<size_t>(b)];
    std::fprintf(index, "%06ld %8s %-8.8s %06ld %-73s\r\n", number, "95/03/07", "pcs00001", count,
                 "A title of the basenote, in words");
    std::fprintf(marks, "%-36s %06ld %06ld\r\n", kBoard, number, count);
    for (long r = 0; r <= count; ++r) {
      char body[160];
      int size = std::snprintf(body, sizeof body,
                               "Article %ld of basenote %ld, a line of text.\r\nAnd a second line, to be read.\r\n",
                               r, number);
      std::fputs(body, text);
      std::fprintf(notes, "%06ld %06ld %8s %5s %-8.8s %-18s %010d %012ld\r\n", number, r, "95/03/07", "12:34",
                   "pcs00002", "handle", size, offset);
      offset += size;
    }
  }
  bool ok = true;
  for (FILE* f : {index, notes, text, marks, catalog}) ok = std::fclose(f) == 0 && ok;
  return ok;
}

void report(const char* what, double secs, const char* goal = "under 1 ms") {
  std::printf("  %-52s %10.3f ms   (%s)\n", what, secs * 1e3, goal);
}

int measureShape(const std::string& shape, const std::string& dir, const std::string& tempDir) {
  std::printf("== board of %ld note records, %ld basenotes, shape %s\n", kNotes, kBasenotes, shape.c_str());
  std::vector<long> counts = responseCounts(shape);
  if (!buildBoard(dir, counts)) return 1;
  kobs::Config config;
  config.logDir = dir + "\\";
  config.tempDir = tempDir + "\\";
  kobs::NoteStore store(kobs::Env::host(), config);
  if (store.openCatalog() != kobs::CatalogOpen::kOpened) return 1;
  kobs::SeqFile marks(kobs::Env::host());
  marks.setFilename(dir + "\\user0001.seq");
  if (!marks.open()) return 1;
  kobs::ViewFile view;
  view.name = "kobs0000.tmp";
  auto selectStart = Clock::now();
  if (!kobs::selectFirstBoard(store) || !kobs::openFirstArticle(store, view)) return 1;
  double selectTime = seconds(selectStart);
  marks.setBoard(kBoard);

  // The basenote in the middle of the board that has responses.
  long middle = kBasenotes / 2;
  while (counts[static_cast<size_t>(middle)] == 0) ++middle;
  const int32_t mid = static_cast<int32_t>(middle + 1);
  const int32_t midCount = static_cast<int32_t>(counts[static_cast<size_t>(middle)]);
  auto toMiddle = [&] {
    kobs::jumpToBasenote(store, view, mid);
    kobs::jumpToResponse(store, view, midCount / 2 + 1);
  };
  const int rounds = 201;

  report("select the board and show its first article", selectTime, "once per board");
  auto firstPass = Clock::now();
  kobs::nextUnread(store, view, marks, true);
  report("first nextUnread on the board (reads the index table)", seconds(firstPass), "once per board");

  report("showArticle alone (part of every move below)", median(rounds, [&] { kobs::showArticle(store, view); }));
  report("openFirstArticle", median(rounds, [&] { kobs::openFirstArticle(store, view); }));
  toMiddle();
  report("nextArticle", median(rounds, [&] { kobs::nextArticle(store, view); }, toMiddle));
  report("previousArticle", median(rounds, [&] { kobs::previousArticle(store, view); }, toMiddle));
  report("basenoteOfArticle", median(rounds, [&] { kobs::basenoteOfArticle(store, view); }, toMiddle));
  report("lastResponse", median(rounds, [&] { kobs::lastResponse(store, view); }, toMiddle));
  report("nextBasenote", median(rounds, [&] { kobs::nextBasenote(store, view); }, toMiddle));
  report("showAgain", median(rounds, [&] { kobs::showAgain(store, view); }));
  int32_t k = 1;
  report("jumpToBasenote (spread over the board)", median(rounds, [&] {
           k = (k * 7919) % static_cast<int32_t>(kBasenotes) + 1;
           kobs::jumpToBasenote(store, view, k);
         }));
  kobs::jumpToBasenote(store, view, mid);
  report("jumpToResponse", median(rounds, [&] { kobs::jumpToResponse(store, view, midCount); }));
  // Nothing is unread, so each call stays on the first article.
  kobs::openFirstArticle(store, view);
  report("nextUnread from the first basenote, nothing unread",
         median(rounds, [&] { kobs::nextUnread(store, view, marks, false); }));
  report("nextUnread (from here), nothing unread", median(rounds, [&] { kobs::nextUnread(store, view, marks, true); }));
  report("nextUnreadResponse, nothing unread", median(rounds, [&] { kobs::nextUnreadResponse(store, view, marks); }));
  kobs::jumpToBasenote(store, view, mid);
  report("writeResponseIndex (middle basenote)", median(rounds, [&] { kobs::writeResponseIndex(store, view, marks); }));

  kobs::NoKeyPoll keys;
  kobs::openFirstArticle(store, view);
  double search = median(5, [&] { kobs::searchArticles(store, view, "zzqqxx", ']', keys); });
  double grep = timeCommand("grep -c zzqqxx " + dir + "/001fjben.kob " + dir + "/001fjber.kob >/dev/null", 5);
  std::printf("  %-52s %10.3f ms\n", "search that finds nothing", search * 1e3);
  std::printf("  %-52s %10.3f ms   (ratio %.2f, goal at most 1)\n", "grep -c over n.kob and r.kob", grep * 1e3,
              search / grep);
  double index = median(9, [&] { kobs::writeNoteIndex(store, view, marks); });
  // Into the same directory as the note index, a fresh file each time as the note index is
  // (a file emptied by the shell's redirection would be flushed when it is closed).
  const std::string awkOut = tempDir + "/awk.out";
  double awk = timeCommand("rm -f " + awkOut + "; awk 'BEGIN { for (i = 0; i < " + std::to_string(kBasenotes) +
                               "; i++) printf \"%079d\\r\\n\", i }' > " + awkOut,
                           9);
  std::printf("  %-52s %10.3f ms\n", "writeNoteIndex", index * 1e3);
  std::printf("  %-52s %10.3f ms   (ratio %.2f, goal at most 1)\n", "awk writing as many 81-byte lines", awk * 1e3,
              index / awk);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = argc > 1 && std::string(argv[1]) == "keep";
  std::string base = (std::filesystem::temp_directory_path() / "browse_bench.XXXXXX").string();
  if (::mkdtemp(base.data()) == nullptr) return 1;
  // The screen files go to a memory file system where there is one, as #tmp often does
  // (a RAM disk): each move rewrites the screen file, and on a disk a file emptied and
  // written again may wait for the writing back of its last contents, which would hide
  // what the moves themselves cost.
  std::string screenDir = base + "/tmp";
  if (std::filesystem::is_directory("/dev/shm")) {
    screenDir = "/dev/shm/browse_bench." + std::to_string(::getpid());
  }
  std::filesystem::create_directories(screenDir);
  int status = 0;
  for (const char* shape : {"even", "skewed"}) {
    std::string dir = base + "/" + shape;
    std::filesystem::create_directories(dir);
    status = measureShape(shape, dir, screenDir) || status;
  }
  std::filesystem::remove_all(screenDir);
  if (keep) {
    std::printf("work directory kept: %s\n", base.c_str());
  } else {
    std::filesystem::remove_all(base);
  }
  return status;
}
