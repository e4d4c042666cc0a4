// The binary search of the store's sorted records, as every search of the store makes it:
// the first probe whose key equals the one wanted is the answer (not necessarily the first
// of several equal keys), so that searches of a file and of keys read from it agree.
#pragma once

#include <cstdint>

namespace kobs {

// Searches the positions [0, count) for `wanted`. probe(k, span, &key) reads the key at
// position k and answers false when it cannot; span is how far apart the probes still are
// (hi - lo), for a caller that reads far probes otherwise than near ones. The position met,
// or -1 when no key equals `wanted` or a probe failed.
template <typename Key, typename Probe>
int64_t searchSorted(int64_t count, const Key& wanted, Probe probe) {
  int64_t lo = 0;
  int64_t hi = count - 1;
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    Key probed{};
    if (!probe(mid, hi - lo, &probed)) return -1;
    if (probed == wanted) return mid;
    if (wanted <= probed) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

}  // namespace kobs
