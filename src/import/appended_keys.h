// The positions of the records an import appended behind a board's sorted part, by key (a
// basenote number, or a basenote and response pair); the first record of a key wins.
//
// New articles mostly arrive in ascending order of their keys: those cost an append to an
// ordered run and a binary search to find; the others go to a hash table. What must stay
// true: a key is held at most once, in the run or in the table, with the position it was
// first added with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kobs {

template <typename Key>
class AppendedKeys {
 public:
  void clear() {
    run_.clear();
    others_.clear();
  }

  // Adds the key at that position unless it is held already.
  void add(Key key, int32_t position) {
    if (run_.empty() || key > run_.back().first) {
      if (others_.empty() || others_.count(key) == 0) run_.emplace_back(key, position);
      return;
    }
    if (find(key) < 0) others_.emplace(key, position);
  }

  // The position the key was added with; -1 when it was not.
  int32_t find(Key key) const {
    // A new article's key mostly lies behind the whole run: no search of it then.
    if (!run_.empty() && key <= run_.back().first) {
      auto it = std::lower_bound(run_.begin(), run_.end(), key, [](const std::pair<Key, int32_t>& e, Key k) { return e.first < k; });
      if (it->first == key) return it->second;
    }
    if (others_.empty()) return -1;
    auto other = others_.find(key);
    return other == others_.end() ? -1 : other->second;
  }

 private:
  std::vector<std::pair<Key, int32_t>> run_;  // ascending keys
  std::unordered_map<Key, int32_t> others_;
};

}  // namespace kobs
