// The appended records' positions by key: whatever order the keys come in, each is held once,
// with the position it was first added with, whether it sits in the ordered run or not.
#include "import/appended_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kobs {
namespace {

TEST(AppendedKeysTest, AnswersAsAMapThatKeepsTheFirstPositionOfEveryKey) {
  const std::vector<std::vector<int32_t>> orders = {
      {1, 2, 3, 4, 5},           // ascending: the run alone
      {5, 4, 3, 2, 1},           // descending: the table behind the first
      {3, 1, 3, 4, 1, 2, 4, 9},  // repeats inside and behind the run
      {2, 7, 5, 7, 6, 8, 5, 1},  // a key first added out of order, then again in order
      {4, 4, 4},
  };
  for (const auto& order : orders) {
    AppendedKeys<int32_t> keys;
    std::map<int32_t, int32_t> first;
    for (size_t i = 0; i < order.size(); ++i) {
      keys.add(order[i], static_cast<int32_t>(i));
      first.emplace(order[i], static_cast<int32_t>(i));
    }
    for (int32_t k = 0; k <= 10; ++k) {
      auto it = first.find(k);
      EXPECT_EQ(keys.find(k), it == first.end() ? -1 : it->second) << "key " << k;
    }
    keys.clear();
    EXPECT_EQ(keys.find(order[0]), -1);
  }
}

}  // namespace
}  // namespace kobs
