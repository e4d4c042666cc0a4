// The bounded record sort. Runs are sorted through a table of keys (the record's first
// eight bytes as a number, and its position), so records are moved only once, when they are
// written out; equal keys fall back to comparing the rest of the records and then their
// positions, which keeps equal records in their order. The key table counts against the
// bound together with the records.
#include "store/record_sort.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <queue>
#include <string_view>
#include <vector>

#include "platform/buffered_io.h"

namespace kobs {

namespace {

struct __attribute__((packed)) SortKey {
  uint64_t prefix;
  uint32_t index;
};

constexpr size_t kIoBuffer = size_t{1} << 20;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using WorkBuffer = std::unique_ptr<char, FreeDeleter>;

// Eight bytes of a record as a number that orders as the bytes do.
uint64_t bigEndianAt(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

uint64_t prefixOf(const char* rec, size_t length) {
  if (length >= 8) return bigEndianAt(rec);
  uint64_t v = 0;
  size_t n = std::min<size_t>(8, length);
  for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? static_cast<unsigned char>(rec[i]) : 0);
  return v;
}

// Orders keys as their records compare, and equal records by position: a strict order in
// which no two keys are equal, so every correct way of sorting gives the same order.
// Records with equal prefixes (the articles of one basenote) are told apart by their next
// eight bytes as a number before the rest is compared.
struct KeyOrder {
  const char* records;
  size_t length;
  bool operator()(const SortKey& a, const SortKey& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const char* x = records + size_t{a.index} * length;
    const char* y = records + size_t{b.index} * length;
    size_t from = 8;
    if (length >= 16) {
      const uint64_t p = bigEndianAt(x + 8), q = bigEndianAt(y + 8);
      if (p != q) return p < q;
      from = 16;
    }
    if (length > from) {
      int c = std::memcmp(x + from, y + from, length - from);
      if (c != 0) return c < 0;
    }
    return a.index < b.index;
  }
};

// Sorts the `count` records held in `records` by key; keys[i].index gives the record that
// belongs at place i. The first `sorted` records, when they are indeed in order, are only
// merged with the others sorted behind them (a board closed after a few appends costs a
// pass, not a sort of the whole file); `mergeRoom` keys may be taken from the heap for it.
void sortKeys(const char* records, size_t length, SortKey* keys, size_t count, size_t sorted = 0,
              size_t mergeRoom = 0) {
  for (size_t i = 0; i < count; ++i) {
    keys[i].prefix = prefixOf(records + i * length, length);
    keys[i].index = static_cast<uint32_t>(i);
  }
  const KeyOrder order{records, length};
  sorted = std::min(sorted, count);
  // The merge below takes a copy of the smaller part: the records behind the sorted ones.
  const size_t behind = count - sorted;
  bool merge = sorted > 1 && behind > 0 && behind <= sorted && behind <= mergeRoom;
  for (size_t i = 1; merge && i < sorted; ++i) merge = order(keys[i - 1], keys[i]);
  if (!merge) {
    std::sort(keys, keys + count, order);
    return;
  }
  std::sort(keys + sorted, keys + count, order);
  std::inplace_merge(keys, keys + sorted, keys + count, order);
}

bool readFully(File& file, uint64_t offset, char* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    size_t got = 0;
    if (!file.readAt(offset + done, buf + done, n - done, &got) || got == 0) return false;
    done += got;
  }
  return true;
}

// Shell's method on a file of its own: two records of memory.
SortReport shellSort(File& file, int64_t n, size_t length) {
  SortReport report;
  report.method = SortMethod::kShell;
  std::string a(length, '\0');
  std::string b(length, '\0');
  int64_t h = 1;
  while ((3 * h + 1) * 3 < n) h = 3 * h + 1;
  for (; h >= 1; h /= 3) {
    for (int64_t j = h; j < n; ++j) {
      for (int64_t k = j; k >= h; k -= h) {
        uint64_t lo = static_cast<uint64_t>(k - h) * length;
        uint64_t hi = static_cast<uint64_t>(k) * length;
        if (!readFully(file, lo, a.data(), length) || !readFully(file, hi, b.data(), length)) return report;
        if (std::memcmp(a.data(), b.data(), length) <= 0) break;
        if (!file.writeAt(lo, b.data(), length) || !file.writeAt(hi, a.data(), length)) return report;
        report.recordsWritten += 2;
      }
    }
  }
  report.complete = true;
  return report;
}

// Copies records [first, first + count) of `from` to the same place in `to`, by the host
// where it can.
bool copyRecords(File& from, File& to, int64_t first, int64_t count, size_t length) {
  if (count <= 0) return true;
  uint64_t bytes = static_cast<uint64_t>(count) * length;
  uint64_t at = static_cast<uint64_t>(first) * length;
  uint64_t copied = 0;
  return from.copyTo(at, bytes, to, at, &copied).isOk() && copied == bytes;
}

// Without work memory or run file: the output file is a copy, sorted by Shell's method.
SortReport shellSortCopy(File& from, File& to, int64_t n, size_t length) {
  if (!copyRecords(from, to, 0, n, length)) {
    SortReport report;
    report.method = SortMethod::kShell;
    return report;
  }
  return shellSort(to, n, length);
}

// The work buffer of R records and their keys, shrunk while the allocation fails.
WorkBuffer allocateWork(int64_t* records, size_t length) {
  while (*records > 0) {
    size_t bytes = static_cast<size_t>(*records) * (length + sizeof(SortKey));
    if (char* p = static_cast<char*>(std::malloc(bytes))) return WorkBuffer(p);
    *records -= std::max<int64_t>(1, *records / 16);
  }
  return WorkBuffer();
}

// Writes the records that keys[first, n) name, in that order, into `to` from record
// `first` on. Records that follow each other in the work buffer as in the order go out as
// one piece: after a merge of a few records into a sorted part, a few long pieces in one
// call; an order with too many pieces for that goes through a buffer.
bool writeSorted(File& to, const char* records, size_t length, const SortKey* keys, int64_t first, int64_t n) {
  constexpr size_t kMostPieces = 4096;
  size_t pieces = 0;
  for (int64_t i = first; i < n && pieces <= kMostPieces; ++i) {
    if (i == first || keys[i].index != keys[i - 1].index + 1) ++pieces;
  }
  const uint64_t at = static_cast<uint64_t>(first) * length;
  if (pieces <= kMostPieces) {
    std::vector<std::string_view> out;
    out.reserve(pieces);
    for (int64_t i = first; i < n; ++i) {
      const char* record = records + size_t{keys[i].index} * length;
      if (!out.empty() && out.back().data() + out.back().size() == record) {
        out.back() = std::string_view(out.back().data(), out.back().size() + length);
      } else {
        out.emplace_back(record, length);
      }
    }
    return to.writePiecesAt(at, out).isOk();
  }
  SequentialWriter out(&to, at, kIoBuffer);
  for (int64_t i = first; i < n; ++i) out.write(records + size_t{keys[i].index} * length, length);
  return out.flush().isOk();
}

struct Run {
  int64_t start = 0;   // first record in the run file
  int64_t length = 0;  // records
  int64_t taken = 0;
  std::unique_ptr<SequentialReader> reader;
};

}  // namespace

int64_t sortRunCapacity(size_t length, size_t bufferBound) {
  return std::max<int64_t>(1, static_cast<int64_t>(bufferBound / (length + sizeof(SortKey))));
}

SortReport sortRecordFile(Env& env, File& from, File& to, int64_t n, size_t length, int64_t sorted,
                          const std::string& tempPath, size_t bufferBound) {
  SortReport report;
  if (length == 0) n = 0;
  sorted = std::clamp<int64_t>(sorted, 0, n);
  if (n < 2 || sorted == n) {
    // In order already: the copy is the sorted file.
    report.complete = copyRecords(from, to, 0, n, length);
    return report;
  }

  int64_t perRun = std::min<int64_t>(n, sortRunCapacity(length, bufferBound));
  perRun = std::min<int64_t>(perRun, UINT32_MAX);
  WorkBuffer work = allocateWork(&perRun, length);
  if (!work) return shellSortCopy(from, to, n, length);
  File& file = from;
  char* records = work.get();
  SortKey* keys = reinterpret_cast<SortKey*>(records + static_cast<size_t>(perRun) * length);
  report.recordsPerRun = perRun;

  if (perRun >= n) {
    // One run: sort in memory and write back from the first record that moved.
    report.method = SortMethod::kInMemory;
    report.runs = 1;
    if (!readFully(file, 0, records, static_cast<size_t>(n) * length)) return report;
    // What the bound leaves beside the run, in keys, for the merge's copy.
    const size_t used = static_cast<size_t>(n) * (length + sizeof(SortKey));
    const size_t room = bufferBound > used ? (bufferBound - used) / sizeof(SortKey) : 0;
    sortKeys(records, length, keys, static_cast<size_t>(n), static_cast<size_t>(sorted), room);
    int64_t first = 0;
    while (first < n && keys[first].index == static_cast<uint32_t>(first)) ++first;
    if (!copyRecords(file, to, 0, first, length)) return report;
    report.complete = writeSorted(to, records, length, keys, first, n);
    report.recordsWritten = n - first;
    return report;
  }

  // Several runs through the run file.
  std::unique_ptr<File> temp;
  (void)env.removeFile(tempPath);  // left by a run that was killed
  if (!env.openFile(tempPath, OpenMode::kCreateNew, &temp)) {
    work.reset();
    return shellSortCopy(file, to, n, length);
  }
  std::vector<Run> runs;
  bool ok = true;
  {
    SequentialWriter tw(temp.get(), 0, kIoBuffer);
    int64_t at = 0;
    if (sorted > 0) {
      // The sorted prefix is run 0, copied as it stands.
      runs.push_back({0, sorted, 0, nullptr});
      for (int64_t i = 0; ok && i < sorted; i += perRun) {
        int64_t k = std::min(perRun, sorted - i);
        ok = readFully(file, static_cast<uint64_t>(i) * length, records, static_cast<size_t>(k) * length);
        if (ok) tw.write(records, static_cast<size_t>(k) * length);
      }
      at = sorted;
    }
    for (int64_t i = sorted; ok && i < n; i += perRun) {
      int64_t k = std::min(perRun, n - i);
      ok = readFully(file, static_cast<uint64_t>(i) * length, records, static_cast<size_t>(k) * length);
      if (!ok) break;
      sortKeys(records, length, keys, static_cast<size_t>(k));
      for (int64_t j = 0; j < k; ++j) tw.write(records + size_t{keys[j].index} * length, length);
      runs.push_back({at, k, 0, nullptr});
      at += k;
    }
    ok = ok && tw.flush().isOk();
  }
  work.reset();
  if (!ok) {
    // Nothing of the sorted file has been written yet: it can still be sorted on its own.
    temp.reset();
    (void)env.removeFile(tempPath);
    return shellSortCopy(file, to, n, length);
  }

  report.method = SortMethod::kMerged;
  report.runs = static_cast<int64_t>(runs.size());
  size_t readBuffer = std::clamp<size_t>(bufferBound / runs.size(), length, kIoBuffer);
  std::vector<char> heads;
  try {
    heads.resize(runs.size() * length);
    for (Run& r : runs) {
      r.reader = std::make_unique<SequentialReader>(temp.get(), static_cast<uint64_t>(r.start) * length, readBuffer);
    }
  } catch (const std::bad_alloc&) {
    for (Run& r : runs) r.reader.reset();
    temp.reset();
    (void)env.removeFile(tempPath);
    return shellSortCopy(file, to, n, length);
  }

  auto head = [&heads, length](size_t run) { return heads.data() + run * length; };
  // Smallest head first; on equal records the lower run.
  auto later = [&head, length](size_t a, size_t b) {
    int c = std::memcmp(head(a), head(b), length);
    return c != 0 ? c > 0 : a > b;
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
  for (size_t j = 0; j < runs.size(); ++j) {
    if (runs[j].reader->read(head(j), length) == length) heap.push(j);
  }

  std::unique_ptr<SequentialWriter> out;
  int64_t p = 0;
  bool copied = true;
  for (; p < n && !heap.empty(); ++p) {
    size_t j = heap.top();
    heap.pop();
    // While every record so far came from the sorted prefix, they stand where they stood:
    // they are copied whole once the first record from elsewhere comes.
    if (!out && (sorted == 0 || j != 0)) {
      copied = copyRecords(file, to, 0, p, length);
      out = std::make_unique<SequentialWriter>(&to, static_cast<uint64_t>(p) * length, kIoBuffer);
    }
    if (out) {
      out->write(head(j), length);
      ++report.recordsWritten;
    }
    Run& r = runs[j];
    if (++r.taken < r.length && r.reader->read(head(j), length) == length) heap.push(j);
  }
  bool written = copied && (out ? out->flush().isOk() : copyRecords(file, to, 0, p, length));
  bool readAll = p == n;
  for (const Run& r : runs) readAll = readAll && !r.reader->failed();
  report.complete = written && readAll;
  for (Run& r : runs) r.reader.reset();
  temp.reset();
  (void)env.removeFile(tempPath);
  return report;
}

}  // namespace kobs
