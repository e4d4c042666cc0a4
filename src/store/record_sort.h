// Sorting a file of fixed-length records in place, ascending as byte strings, in bounded
// memory: everything in one in-memory run when it fits; otherwise the sorted prefix as run 0
// and sorted pieces as further runs in a temporary file, merged back (lower run first on
// equal records; nothing written back while records keep coming from run 0); and, when the
// temporary file cannot be had, Shell's method in place, which needs two records of memory.
// The work memory (records and their sort keys) stays within the bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/env.h"

namespace kobs {

constexpr size_t kSortBufferBound = size_t{64} << 20;  // 64 MiB

enum class SortMethod {
  kNothing,   // fewer than two records, or a record length of 0
  kInMemory,  // one run
  kMerged,    // runs through the temporary file
  kShell,     // in place, without temporary file
};

struct SortReport {
  SortMethod method = SortMethod::kNothing;
  int64_t runs = 0;            // runs merged (1 for the in-memory sort)
  int64_t recordsPerRun = 0;   // records that fit the work memory
  int64_t recordsWritten = 0;  // records written back into the sorted file
  bool complete = false;       // every read and write succeeded: the file is in order
};

// Sorts the n records of length L of the open file; the first `sorted` records are known to
// be in order. tempPath names the run file (created and deleted here). Nothing is reported
// on the console; callers may ignore the report.
SortReport sortRecordFile(Env& env, File& file, int64_t n, size_t length, int64_t sorted,
                          const std::string& tempPath, size_t bufferBound = kSortBufferBound);

// Records of length L that one run holds within the bound (at least 1).
int64_t sortRunCapacity(size_t length, size_t bufferBound);

}  // namespace kobs
