// The texts that go into the store's records by name (board names and titles, basenote
// titles) hold no byte below 32: the record's reader trims such bytes, so a text holding
// them could never be found again.
//
// What must stay true: every byte below 32 (tab and NUL included) becomes '_', every other
// byte stays as it is.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace kobs {

// Most texts hold no such byte: eight bytes at a time are tested for one below 32, and only
// a word that holds one is looked at byte by byte.
inline void replaceFieldControlBytes(std::string& text) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  char* p = text.data();
  const size_t n = text.size();
  auto fix = [](char& c) {
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  };
  // A byte below 0x20 sets its high bit here (a byte of 0x80 or more never does); a borrow
  // from it may flag a higher byte too, which the byte by byte look then leaves alone.
  auto fixWordAt = [&](size_t i) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (((word - kOnes * 0x20) & ~word & kHighs) == 0) return;
    for (size_t j = i; j < i + 8; ++j) fix(p[j]);
  };
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) fix(p[i]);
    return;
  }
  size_t i = 0;
  for (; i + 8 <= n; i += 8) fixWordAt(i);
  // The rest in the last eight bytes, overlapping the word before (a byte fixed already
  // stays as it is).
  if (i < n) fixWordAt(n - 8);
}

}  // namespace kobs
