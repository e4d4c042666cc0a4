// STUB: in-memory sort only, until the bounded merge lands.
#include "store/record_sort.h"

#include <algorithm>
#include <vector>

namespace kobs {

int64_t sortRunCapacity(size_t length, size_t bufferBound) {
  if (length == 0) return 1;
  return std::max<int64_t>(1, static_cast<int64_t>(bufferBound / length));
}

SortReport sortRecordFile(Env&, File& file, int64_t n, size_t length, int64_t, const std::string&, size_t) {
  SortReport report;
  if (n < 2 || length == 0) return report;
  std::string all(static_cast<size_t>(n) * length, '\0');
  size_t got = 0;
  if (!file.readAt(0, all.data(), all.size(), &got)) return report;
  std::vector<std::string> recs;
  for (int64_t i = 0; i < n; ++i) recs.push_back(all.substr(static_cast<size_t>(i) * length, length));
  std::stable_sort(recs.begin(), recs.end());
  all.clear();
  for (auto& r : recs) all += r;
  (void)file.writeAt(0, all.data(), all.size());
  report.method = SortMethod::kInMemory;
  return report;
}

}  // namespace kobs
