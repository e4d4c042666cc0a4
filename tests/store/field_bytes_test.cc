// The control bytes of a record's name or title: each byte below 32 becomes '_', wherever it
// stands in the text (within the eight-byte words looked at together or in the tail behind
// them), and no other byte changes.
#include "store/field_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace kobs {
namespace {

// The rule, a byte at a time.
std::string byTheRule(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  return text;
}

TEST(FieldControlBytes, EveryByteBelow32BecomesAnUnderscoreAndNoOtherChanges) {
  // Every byte value, in every position of texts of 1 to 19 bytes (shorter than a word, one
  // word and a rest that the last word overlaps, two words and a rest), among neighbours
  // that a borrow of the word test could wrongly touch: 0x20, 0x7F, 0x80, 0xFF.
  for (size_t length = 1; length <= 19; ++length) {
    for (int value = 0; value < 256; ++value) {
      for (size_t at = 0; at < length; ++at) {
        for (char neighbour : {'\x20', '\x7F', '\x80', '\xFF', 'a'}) {
          std::string text(length, neighbour);
          text[at] = static_cast<char>(value);
          std::string expected = byTheRule(text);
          replaceFieldControlBytes(text);
          ASSERT_EQ(text, expected) << "byte " << value << " at " << at << " of " << length;
        }
      }
    }
  }
}

TEST(FieldControlBytes, TextsOfEveryLengthAndSeveralControlBytes) {
  struct Case {
    std::string text;
    std::string cleaned;
  };
  const Case cases[] = {
      {"", ""},
      {"\t", "_"},
      {std::string("pc\0chat", 7), "pc_chat"},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x1f", "_________"},
      {"ann.board\r\n", "ann.board__"},
      {"\x83\x81\x83\x43\x83\x8B\x83{\x83\x62\x83N\x83X", "\x83\x81\x83\x43\x83\x8B\x83{\x83\x62\x83N\x83X"},
      {"Misc talk \x1b[1m board", "Misc talk _[1m board"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    replaceFieldControlBytes(text);
    EXPECT_EQ(text, c.cleaned);
  }
}

}  // namespace
}  // namespace kobs
