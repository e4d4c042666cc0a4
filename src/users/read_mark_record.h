// One line of a read-mark file (52 bytes): board name (36), blank, basenote number (6
// digits), blank, read-up-to number (6 digits), CR LF. Text order of the records is board
// order, then basenote order. The record formats and parses itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kobs {

struct ReadMarkRecord {
  static constexpr size_t kLength = 52;
  static constexpr size_t kBoardWidth = 36;
  static constexpr size_t kBasenoteOffset = 37;
  static constexpr size_t kValueOffset = 44;
  // Board field, blank and basenote number: the part that identifies a mark.
  static constexpr size_t kKeyLength = 43;
  static constexpr int32_t kMaxNumber = 999999;
  // The read-up-to value of a basenote the user has dropped.
  static constexpr int32_t kDropped = 10000;

  std::string board;
  int32_t basenote = 0;
  int32_t value = 0;

  // The 52 bytes; false when the board name is longer than 36 bytes or a number is outside
  // 0..999999 (it would shift the fields).
  bool format(std::string* out) const;
  // The board name blank-padded to 36 bytes; false when it is longer.
  static bool boardField(const std::string& board, std::string* out);
  // The first 43 bytes of the record for this board and basenote; false when they do not fit.
  static bool key(const std::string& board, int32_t basenote, std::string* out);

  // Whether a record's board field is this board (padded with blanks to 36 bytes).
  static bool belongsTo(std::string_view record, std::string_view paddedBoard);
  // The numbers of a record, read up to the first non-digit (0 for a damaged field).
  static int32_t basenoteOf(std::string_view record);
  static int32_t valueOf(std::string_view record);
};

}  // namespace kobs
