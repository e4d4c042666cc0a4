// Trimming an already trimmed line again: the shortcut must give exactly what trimLine
// gives, for every text (random bytes biased to blanks, controls and lead bytes).
#include "import/trim_again.h"

#include <gtest/gtest.h>

#include <random>

namespace kobs {
namespace {

TEST(TrimAgain, SameAsASecondTrimLine) {
  std::mt19937 rng(7);
  const unsigned char pool[] = {' ', '\t', 0x01, 'a', 0x82, 0x81, 0xE0, 0x40, 0xA0, 0x7F, 0xFC, '\r', '\n'};
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) s += static_cast<char>(pool[rng() % sizeof pool]);
    trimLine(s);
    std::string expected = s;
    trimLine(expected);
    std::string got = s;
    trimAgain(got);
    ASSERT_EQ(got, expected);
    for (size_t width : {0u, 3u, 35u}) {
      std::string cut = s.substr(0, width);
      trimLine(cut);
      ASSERT_EQ(cutTrimmed(s, width), cut);
    }
  }
  // The case that needs the second trim: a lone lead byte cut away uncovers a blank.
  std::string s = "a \x82";
  trimLine(s);
  EXPECT_EQ(s, "a ");
  trimAgain(s);
  EXPECT_EQ(s, "a");
}

}  // namespace
}  // namespace kobs
