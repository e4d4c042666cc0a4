// Benchmark of the log import: generates a log of more than 50 MB (over 100,000 articles
// on over 100 boards, with mail listings and announcements), then times `kobs l` on it
// beside `iconv -f CP932 -t UTF-8` on the same file (what a user would otherwise run to
// read the log in a pager), imports it a second time (every article a duplicate), and
// prints both times, their ratios and the import's peak memory. Every time is the best of
// three runs.
//
// Usage: import_bench [scale]  (scale 1 = the full log; 0.1 for a quick look)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "import_setup.h"
#include "timed_run.h"

using kobs::bench::RunFigures;
using kobs::bench::runTimed;

int main(int argc, char** argv) {
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  std::string self = argv[0];
  std::string kobs = self.substr(0, self.rfind('/') + 1) + "kobs";
  if (const char* k = std::getenv("KOBS")) kobs = k;
  kobs = realpath(kobs.c_str(), nullptr) ? std::string(realpath(kobs.c_str(), nullptr)) : kobs;

  char tmpl[] = "/tmp/kobs-import-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string work = tmpl;
  kobs::bench::LogFigures figures;
  std::string log = work + "/bench.log";
  if (!kobs::bench::prepareImportDirectory(work, scale, &figures)) {
    std::fprintf(stderr, "cannot write %s\n", log.c_str());
    return 1;
  }
  std::printf("log: %.1f MB, %lld articles on %d boards, %lld mails, %lld announcements and news\n",
              figures.bytes / 1e6, static_cast<long long>(figures.articles), figures.boards,
              static_cast<long long>(figures.mails), static_cast<long long>(figures.announcements));

  // Each figure is the best of three runs, so that other work on the machine shows less.
  auto shell = [](const std::string& cmd) { return std::system(cmd.c_str()) == 0; };
  auto best = [](RunFigures a, const RunFigures& b) {
    if (b.seconds < a.seconds) a.seconds = b.seconds;
    if (b.peakKb > a.peakKb) a.peakKb = b.peakKb;
    if (b.status != 0) a.status = b.status;
    return a;
  };
  RunFigures conv, first, second;
  for (int i = 0; i < 3; ++i) {
    RunFigures c = runTimed({"iconv", "-f", "CP932", "-t", "UTF-8", "bench.log"}, work, work + "/bench.utf8");
    conv = i == 0 ? c : best(conv, c);
    // A first import into an empty store.
    if (!shell("rm -rf '" + work + "/log' && mkdir '" + work + "/log'")) return 1;
    RunFigures f = runTimed({kobs, "l", "bench.log"}, work, work + "/first.out");
    first = i == 0 ? f : best(first, f);
  }
  if (!shell("cp -r '" + work + "/log' '" + work + "/log.once'")) return 1;
  for (int i = 0; i < 3; ++i) {
    // A second import into the store of one import.
    if (!shell("rm -rf '" + work + "/log' && cp -r '" + work + "/log.once' '" + work + "/log'")) return 1;
    RunFigures r = runTimed({kobs, "l", "bench.log"}, work, work + "/second.out");
    second = i == 0 ? r : best(second, r);
  }
  double iconvBest = conv.seconds;

  std::printf("iconv -f CP932 -t UTF-8: %.3f s (status %d)\n", iconvBest, conv.status);
  std::printf("kobs l, first import:    %.3f s (status %d), peak memory %.1f MB\n", first.seconds, first.status,
              first.peakKb / 1024.0);
  std::printf("kobs l, second import:   %.3f s (status %d), peak memory %.1f MB (every article a duplicate)\n",
              second.seconds, second.status, second.peakKb / 1024.0);
  std::printf("ratio first import / iconv:  %.2f (goal: at most 1)\n", first.seconds / iconvBest);
  std::printf("ratio second / first import: %.2f (goal: at most 1)\n", second.seconds / first.seconds);
  std::string tail;
  if (FILE* f = std::fopen((work + "/first.out").c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) tail.append(buf, n);
    std::fclose(f);
  }
  size_t inc = tail.rfind(" included.");
  size_t start = inc == std::string::npos ? std::string::npos : tail.rfind('\n', inc);
  if (start != std::string::npos) std::printf("first import: %s\n", tail.substr(start + 1, inc - start + 9).c_str());
  if (!std::getenv("KOBS_BENCH_KEEP")) {
    std::string cmd = "rm -rf '" + work + "'";
    if (std::system(cmd.c_str()) != 0) return 1;
  } else {
    std::printf("work directory kept: %s\n", work.c_str());
  }
  return 0;
}
