// The record sort against GNU sort on the same data: 1,000,000 unsorted 82-byte note
// records, sortRecordFile within its 64 MiB bound versus `LC_ALL=C sort -S 64M
// --parallel=1`. Each sort runs in a fresh child process (this program re-executed), so
// that its peak resident memory (ru_maxrss from wait4) is its own. Prints both times, their
// ratio and both peaks, and checks that the two outputs are the same bytes.
//
// Usage: sort_bench [records] [work directory]
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/env.h"
#include "store/note_record.h"
#include "store/record_sort.h"

namespace {

// The program plays two roles, chosen by its arguments. As the driver, main writes the same
// records to two files, runs the store sort and then GNU sort as child processes one after the
// other, and compares what they leave behind. As the child, started with --store-sort, it sorts
// one of those files in place and reports back through its exit status alone. A nonzero status
// from either child ends the run before any figures are printed.
struct ChildResult {
  double seconds = 0;
  long maxRssKiB = 0;
  int status = -1;
};

ChildResult runChild(char* const argv[]) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv);
    // _exit leaves the stdio buffers inherited from the parent unflushed, so no pending output
    // appears twice. The parent sees 127 as a failed sort.
    _exit(127);
  }
  ChildResult r;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.maxRssKiB = usage.ru_maxrss;
  // A death by signal also becomes a nonzero status: signal 9 gives 128 + 9 = 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The child that sorts a record file as the store's sort at close does: into a new file
// beside it, flushed to the disk and renamed over it.
int sortChild(const std::string& path, const std::string& tempPath, long records) {
  kobs::Env& env = kobs::Env::host();
  std::unique_ptr<kobs::File> file, out;
  const std::string work = path + ".new";
  if (!env.openFile(path, kobs::OpenMode::kRead, &file)) return 2;
  if (!env.openFile(work, kobs::OpenMode::kCreateTruncate, &out)) return 2;
  kobs::SortReport report = kobs::sortRecordFile(env, *file, *out, records, kobs::NoteRecord::kLength, 0, tempPath);
  // The order matters: path gets the sorted file only after its bytes are synced, and an
  // incomplete sort or a failed sync stops before the rename, leaving path as it was.
  if (!report.complete || !out->sync() || !env.renameFile(work, path)) return 4;
  std::printf("  store sort: %lld runs of up to %lld records\n", static_cast<long long>(report.runs),
               static_cast<long long>(report.recordsPerRun));
  // Even a complete sort fails with 3 if it used some other method, so its time is not reported.
  return report.method == kobs::SortMethod::kMerged || report.method == kobs::SortMethod::kInMemory ? 0 : 3;
}

bool writeRecords(const std::string& path, long n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The fixed seed makes each call with the same n write the same bytes, which the final
  // comparison of the two outputs relies on.
  std::mt19937_64 rng(82);
  std::string rec;
  kobs::NoteRecord r;
  r.date = "95/03/07";
  r.time = "10:00";
  r.author = "pcs01234";
  r.handle = "handle";
  for (long i = 0; i < n; ++i) {
    r.basenote = static_cast<int32_t>(rng() % 1000000);
    r.response = static_cast<int32_t>(rng() % 1000);
    r.size = static_cast<int64_t>(rng() % 100000);
    r.offset = static_cast<int64_t>(rng() % 1000000000);
    r.format(false, &rec);
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  return std::fclose(f) == 0;
}

bool sameFiles(const std::string& a, const std::string& b) {
  FILE* fa = std::fopen(a.c_str(), "rb");
  FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  static char ba[1 << 16], bb[1 << 16];
  while (same) {
    size_t na = std::fread(ba, 1, sizeof ba, fa);
    size_t nb = std::fread(bb, 1, sizeof bb, fb);
    // For 82,000,000 bytes this compares 1,251 full blocks and one of 14,464 bytes; the next read
    // gives 0 on both sides and ends the loop with same still true.
    if (na != nb || std::memcmp(ba, bb, na) != 0) same = false;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--store-sort") == 0) return sortChild(argv[2], argv[3], std::atol(argv[4]));

  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir = argc > 2 ? argv[2] : "";
  if (dir.empty()) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/kobs-sort-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    dir = tmpl;
  }
  std::string input = dir + "/records.kob";
  std::string mine = dir + "/store.kob";
  std::string theirs = dir + "/gnu.txt";
  // Two copies are needed because the store sort replaces its input, while GNU sort must still
  // find unsorted records.
  if (!writeRecords(input, n) || !writeRecords(mine, n)) {
    std::fprintf(stderr, "cannot write the records in %s\n", dir.c_str());
    return 1;
  }
  std::printf("%ld unsorted note records of %zu bytes (%.1f MB) in %s\n", n, kobs::NoteRecord::kLength,
              n * 82.0 / 1e6, dir.c_str());

  std::string self = kobs::Env::host().executablePath();
  std::string temp = dir + "/kobstmps.tmp";
  std::string count = std::to_string(n);
  // The order must match what main hands to sortChild: file, scratch path, record count.
  char* storeArgs[] = {self.data(), const_cast<char*>("--store-sort"), mine.data(), temp.data(), count.data(),
                       nullptr};
  // exec puts sort in the shell's place, so the process measured is sort itself.
  std::string command = "LC_ALL=C exec sort -S 64M --parallel=1 -T '" + dir + "' -o '" + theirs + "' '" + input + "'";
  char* sortArgs[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), command.data(), nullptr};

  // The child prints to the same stdout, so without this flush a redirected heading could land
  // after the child's line.
  std::fflush(stdout);
  ChildResult ours = runChild(storeArgs);
  ChildResult gnu = runChild(sortArgs);
  if (ours.status != 0 || gnu.status != 0) {
    std::fprintf(stderr, "a sort failed: store %d, GNU sort %d\n", ours.status, gnu.status);
    return 1;
  }
  bool same = sameFiles(mine, theirs);
  std::printf("store sortRecordFile (64 MiB bound): %.3f s, peak %.1f MB\n", ours.seconds, ours.maxRssKiB * 1024 / 1e6);
  std::printf("LC_ALL=C sort -S 64M --parallel=1:  %.3f s, peak %.1f MB\n", gnu.seconds, gnu.maxRssKiB * 1024 / 1e6);
  // Ratio and peak are only printed; they don't affect the exit status. The limit is strict:
  // 78,125 KiB is exactly 80,000,000 bytes and prints NO.
  std::printf("ratio store / GNU sort: %.2f (goal <= 1); store peak under 80 MB: %s\n", ours.seconds / gnu.seconds,
              ours.maxRssKiB * 1024.0 < 80e6 ? "yes" : "NO");
  std::printf("outputs identical: %s\n", same ? "yes" : "NO");
  std::remove(input.c_str());
  std::remove(mine.c_str());
  std::remove(theirs.c_str());
  if (argc <= 2) rmdir(dir.c_str());
  return same ? 0 : 1;
}
