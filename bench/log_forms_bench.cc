// Benchmark of the import of logs kept in other forms: generated logs of several shapes
// (the benchmark log of more than 50 MB among them; Shift-JIS with CR LF) are copied as
// UTF-8 with LF line ends and as gzip,
// and each copy's `kobs l` is timed against what a user would otherwise run first:
//   UTF-8 LF copy:  at most `iconv -f UTF-8 -t CP932` of it + the import of the original
//   gzipped copy:   at most `gzip -dc` of it + the import of the original
// It prints the times, the peak memory of every import (flat: as for the original) and
// whether each copy gave the very store files of the original. Every time is the best of
// three runs.
//
// Usage: log_forms_bench [shape name...]  (by default four shapes of bench/import_setup.h)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "import_setup.h"
#include "timed_run.h"

namespace {

using kobs::bench::RunFigures;
using kobs::bench::runTimed;

bool shell(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// The best of three runs; `before` runs ahead of each (not timed).
RunFigures bestOfThree(const std::vector<std::string>& argv, const std::string& dir, const std::string& outPath,
                       const std::string& before = "") {
  RunFigures best;
  for (int i = 0; i < 3; ++i) {
    if (!before.empty() && !shell(before)) return best;
    RunFigures r = runTimed(argv, dir, outPath);
    if (i == 0 || r.seconds < best.seconds) best.seconds = r.seconds;
    if (r.peakKb > best.peakKb) best.peakKb = r.peakKb;
    best.status = i == 0 || best.status == 0 ? r.status : best.status;
  }
  return best;
}

// Figures of one shape; false when a copy gave another store than the original.
bool measureShape(const std::string& kobs, const kobs::bench::Shape& shape, double* worstUtf8, double* worstGzip) {
  char tmpl[] = "/tmp/kobs-forms-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  std::string work = tmpl;
  kobs::bench::LogFigures figures;
  if (!kobs::bench::prepareImportDirectory(work, shape.log, &figures)) return false;
  std::printf("%s: %.1f MB, %lld articles on %d boards\n", shape.name, figures.bytes / 1e6,
              static_cast<long long>(figures.articles), figures.boards);
  std::string q = "'" + work + "'";
  if (!shell("cd " + q + " && iconv -f CP932 -t UTF-8 bench.log | tr -d '\\r' > bench.utf8 && gzip -c bench.log > bench.log.gz")) {
    return false;
  }
  std::string fresh = "rm -rf " + q + "/log && mkdir " + q + "/log";

  RunFigures original = bestOfThree({kobs, "l", "bench.log"}, work, work + "/original.out", fresh);
  if (!shell("cp -r " + q + "/log " + q + "/log.original")) return false;
  RunFigures utf8 = bestOfThree({kobs, "l", "bench.utf8"}, work, work + "/utf8.out", fresh);
  bool utf8Same = shell("diff -r -q " + q + "/log " + q + "/log.original >/dev/null");
  RunFigures gz = bestOfThree({kobs, "l", "bench.log.gz"}, work, work + "/gz.out", fresh);
  bool gzSame = shell("diff -r -q " + q + "/log " + q + "/log.original >/dev/null");
  RunFigures iconv = bestOfThree({"iconv", "-f", "UTF-8", "-t", "CP932", "bench.utf8"}, work, work + "/iconv.out");
  RunFigures gunzip = bestOfThree({"gzip", "-dc", "bench.log.gz"}, work, work + "/gunzip.out");

  double utf8Ratio = utf8.seconds / (iconv.seconds + original.seconds);
  double gzRatio = gz.seconds / (gunzip.seconds + original.seconds);
  std::printf("  kobs l, original (Shift-JIS CR LF): %.3f s (status %d), peak memory %.1f MB\n", original.seconds,
              original.status, original.peakKb / 1024.0);
  std::printf("  UTF-8 LF copy: kobs l %.3f s (status %d), peak memory %.1f MB, store %s; iconv -f UTF-8 -t CP932 %.3f s;"
              " ratio %.2f (goal: at most 1)\n",
              utf8.seconds, utf8.status, utf8.peakKb / 1024.0, utf8Same ? "identical" : "DIFFERENT", iconv.seconds,
              utf8Ratio);
  std::printf("  gzipped copy: kobs l %.3f s (status %d), peak memory %.1f MB, store %s; gzip -dc %.3f s;"
              " ratio %.2f (goal: at most 1)\n",
              gz.seconds, gz.status, gz.peakKb / 1024.0, gzSame ? "identical" : "DIFFERENT", gunzip.seconds, gzRatio);
  if (utf8Ratio > *worstUtf8) *worstUtf8 = utf8Ratio;
  if (gzRatio > *worstGzip) *worstGzip = gzRatio;
  if (!std::getenv("KOBS_BENCH_KEEP")) {
    shell("rm -rf " + q);
  } else {
    std::printf("  work directory kept: %s\n", work.c_str());
  }
  return utf8Same && gzSame && original.status == 0 && utf8.status == 0 && gz.status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = argv[0];
  std::string kobs = self.substr(0, self.rfind('/') + 1) + "kobs";
  if (const char* k = std::getenv("KOBS")) kobs = k;
  if (char* real = realpath(kobs.c_str(), nullptr)) {
    kobs = real;
    std::free(real);
  }
  // Shapes by name (all when none is named): the benchmark log, and those that stress
  // the conversion most (no ASCII at all) and least (all ASCII).
  std::vector<std::string> wanted(argv + 1, argv + argc);
  if (wanted.empty()) wanted = {"benchmark log", "all ASCII", "no ASCII", "long articles"};
  bool same = true;
  double worstUtf8 = 0, worstGzip = 0;
  for (const kobs::bench::Shape& shape : kobs::bench::shapes()) {
    if (std::find(wanted.begin(), wanted.end(), shape.name) == wanted.end()) continue;
    same = measureShape(kobs, shape, &worstUtf8, &worstGzip) && same;
  }
  std::printf("worst ratio, UTF-8 LF copy / (iconv + original import): %.2f (goal: at most 1)\n", worstUtf8);
  std::printf("worst ratio, gzipped copy / (gzip -dc + original import): %.2f (goal: at most 1)\n", worstGzip);
  return same ? 0 : 1;
}
