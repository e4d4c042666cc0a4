// Sorting a file of fixed-length records into another file, ascending as byte strings, in
// bounded memory: everything in one in-memory run when it fits; otherwise the sorted prefix
// as run 0 and sorted pieces as further runs in a temporary file, merged (lower run first on
// equal records); and, when the temporary file or the memory cannot be had, Shell's method
// on the output file, which needs two records of memory. The records that stay where they
// are at the start of the file are copied by the host rather than written one by one.
// The sorted file is written beside the original, which is never changed, so that the
// caller can rename it over the original once it is complete and on the disk: a kill at any
// moment leaves the original whole. The work memory (records and their keys) stays within
// the bound.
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
  int64_t recordsWritten = 0;  // records written one by one into the sorted file (those
                               // that stay at the start are copied whole)
  bool complete = false;       // every read and write succeeded: `to` holds all n in order
};

// Writes the n records of length L of `from`, sorted, into `to` (an empty file) from its
// start; the first `sorted` records of `from` are known to be in order. tempPath names the
// run file (created new and deleted here). Nothing is reported on the console.
SortReport sortRecordFile(Env& env, File& from, File& to, int64_t n, size_t length, int64_t sorted,
                          const std::string& tempPath, size_t bufferBound = kSortBufferBound);

// Records of length L that one run holds within the bound (at least 1).
int64_t sortRunCapacity(size_t length, size_t bufferBound);

}  // namespace kobs
