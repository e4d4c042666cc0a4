// Benchmark of the log import on logs of several shapes: for each, a log is generated and
// `kobs l` is timed beside `iconv -f CP932 -t UTF-8` on the same file (what a user would
// otherwise run to read the log in a pager), and the ratio printed; the goal is at most 1
// for every shape. The benchmark's own log (more than 50 MB: over 100,000 articles on over
// 100 boards, with mail listings and announcements) is also imported a second time (every
// article a duplicate), and the import's peak memory is shown. Every time is the best of
// three runs. Beside the ratio to iconv, which writes nothing durably, the benchmark
// prints the time of writing the imported store to the disk file by file (cp -r and sync),
// the floor that flushing each board's files puts under a durable import of a log that
// touches many boards.
//
// Usage: import_bench [scale]  (scale 1 = the full logs; 0.1 for a quick look)
// KOBS_BENCH_DIR=/dev/shm import_bench: the same on a tmpfs, where flushes cost nothing.
// KOBS_BENCH_SHAPE=mail: only the shapes whose name holds "mail"; KOBS_BENCH_KEEP=1 keeps
// the work directories.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "import_setup.h"
#include "timed_run.h"

namespace {

using kobs::bench::RunFigures;
using kobs::bench::runTimed;
using kobs::bench::Shape;
using kobs::bench::shapes;


// Each figure is the best of three runs, so that other work on the machine shows less.
RunFigures best(RunFigures a, const RunFigures& b) {
  if (b.seconds < a.seconds) a.seconds = b.seconds;
  if (b.peakKb > a.peakKb) a.peakKb = b.peakKb;
  if (b.status != 0) a.status = b.status;
  return a;
}

bool shell(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// The summary line of a run's output.
std::string summaryOf(const std::string& path) {
  std::string tail;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) tail.append(buf, n);
    std::fclose(f);
  }
  size_t inc = tail.rfind(" included.");
  size_t start = inc == std::string::npos ? std::string::npos : tail.rfind('\n', inc);
  return start == std::string::npos ? std::string("(no summary)") : tail.substr(start + 1, inc - start + 9);
}

}  // namespace

int main(int argc, char** argv) {
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  std::string self = argv[0];
  std::string kobs = self.substr(0, self.rfind('/') + 1) + "kobs";
  if (const char* k = std::getenv("KOBS")) kobs = k;
  kobs = realpath(kobs.c_str(), nullptr) ? std::string(realpath(kobs.c_str(), nullptr)) : kobs;

  double worst = 0;
  double worstFloor = 0;
  bool first = true;
  // KOBS_BENCH_SHAPE=<part of a name> measures only the shapes so named.
  const char* only = std::getenv("KOBS_BENCH_SHAPE");
  for (Shape shape : shapes()) {
    if (only && !std::strstr(shape.name, only)) continue;
    shape.log.boards = std::max(2, static_cast<int>(shape.log.boards * scale));
    // KOBS_BENCH_DIR puts the work elsewhere (a tmpfs shows the import without the disk).
    const char* root = std::getenv("KOBS_BENCH_DIR");
    std::string tmpl = std::string(root ? root : "/tmp") + "/kobs-import-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) return 1;
    std::string work = tmpl;
    kobs::bench::LogFigures figures;
    if (!kobs::bench::prepareImportDirectory(work, shape.log, &figures)) {
      std::fprintf(stderr, "cannot write %s/bench.log\n", work.c_str());
      return 1;
    }
    std::printf("== %s: %.1f MB, %lld articles on %d boards, %lld mails, %lld announcements and news\n", shape.name,
                figures.bytes / 1e6, static_cast<long long>(figures.articles), figures.boards,
                static_cast<long long>(figures.mails), static_cast<long long>(figures.announcements));
    RunFigures conv, once;
    for (int i = 0; i < 3; ++i) {
      RunFigures c = runTimed({"iconv", "-f", "CP932", "-t", "UTF-8", "bench.log"}, work, work + "/bench.utf8");
      conv = i == 0 ? c : best(conv, c);
      // An import into an empty store.
      if (!shell("rm -rf '" + work + "/log' && mkdir '" + work + "/log'")) return 1;
      RunFigures f = runTimed({kobs, "l", "bench.log"}, work, work + "/first.out");
      once = i == 0 ? f : best(once, f);
    }
    std::printf("iconv -f CP932 -t UTF-8: %.3f s (status %d)\n", conv.seconds, conv.status);
    std::printf("kobs l:                  %.3f s (status %d), peak memory %.1f MB\n", once.seconds, once.status,
                once.peakKb / 1024.0);
    std::printf("ratio kobs l / iconv:    %.2f (goal: at most 1)\n", once.seconds / conv.seconds);
    std::printf("import: %s\n", summaryOf(work + "/first.out").c_str());
    worst = std::max(worst, once.seconds / conv.seconds);
    // The floor of a durable import: what it stores written to the disk file by file, as
    // `cp -r` of the store followed by `sync` of each copied file (the store itself is
    // synced first, untimed, so that only the copy's flushes are waited for).
    double floor = 0;
    for (int i = 0; i < 3; ++i) {
      if (!shell("sync && rm -rf '" + work + "/floor'")) return 1;
      auto start = std::chrono::steady_clock::now();
      if (!shell("cp -r '" + work + "/log' '" + work + "/floor' && sync '" + work + "/floor'/*")) return 1;
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      floor = i == 0 ? s : std::min(floor, s);
    }
    std::printf("store written durably (cp -r + sync of its files): %.3f s; ratio kobs l / (iconv + that): %.2f\n",
                floor, once.seconds / (conv.seconds + floor));
    worstFloor = std::max(worstFloor, once.seconds / (conv.seconds + floor));

    if (first) {
      // The benchmark's own log a second time, into the store of one import.
      if (!shell("cp -r '" + work + "/log' '" + work + "/log.once'")) return 1;
      RunFigures second;
      for (int i = 0; i < 3; ++i) {
        if (!shell("rm -rf '" + work + "/log' && cp -r '" + work + "/log.once' '" + work + "/log'")) return 1;
        RunFigures r = runTimed({kobs, "l", "bench.log"}, work, work + "/second.out");
        second = i == 0 ? r : best(second, r);
      }
      std::printf("kobs l, second import:   %.3f s (status %d), peak memory %.1f MB (every article a duplicate)\n",
                  second.seconds, second.status, second.peakKb / 1024.0);
      std::printf("ratio second / first import: %.2f (goal: at most 1)\n", second.seconds / once.seconds);
      first = false;
    }
    if (!std::getenv("KOBS_BENCH_KEEP")) {
      if (!shell("rm -rf '" + work + "'")) return 1;
    } else {
      std::printf("work directory kept: %s\n", work.c_str());
    }
  }
  std::printf("worst ratio kobs l / iconv over all shapes: %.2f (goal: at most 1)\n", worst);
  std::printf("worst ratio kobs l / (iconv + store written durably) over all shapes: %.2f\n", worstFloor);
  return 0;
}
