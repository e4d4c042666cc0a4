// The read-mark record: "%-36s %06ld %06ld\r\n", refused when a value would not fit.
#include "users/read_mark_record.h"

#include "text/record_fields.h"
#include "text/record_helpers.h"

namespace kobs {

bool ReadMarkRecord::boardField(const std::string& board, std::string* out) {
  if (board.size() > kBoardWidth) return false;
  std::string field;
  putPadded(field, board, kBoardWidth);
  *out = std::move(field);
  return true;
}

bool ReadMarkRecord::key(const std::string& board, int32_t basenote, std::string* out) {
  std::string field;
  if (basenote < 0 || basenote > kMaxNumber || !boardField(board, &field)) return false;
  field += ' ';
  putNumber(field, basenote, 6);
  *out = std::move(field);
  return true;
}

bool ReadMarkRecord::format(std::string* out) const {
  std::string k;
  if (value < 0 || value > kMaxNumber || !key(board, basenote, &k)) return false;
  k += ' ';
  putNumber(k, value, 6);
  k += "\r\n";
  *out = std::move(k);
  return true;
}

bool ReadMarkRecord::belongsTo(std::string_view record, std::string_view paddedBoard) {
  return record.substr(0, kBoardWidth) == paddedBoard;
}

namespace {

// Six digits are written; nine are read at most, so a damaged field cannot overflow.
int32_t numberAt(std::string_view record, size_t offset) {
  if (offset >= record.size()) return 0;
  return static_cast<int32_t>(leadingNumber(record.substr(offset), 9));
}

}  // namespace

int32_t ReadMarkRecord::basenoteOf(std::string_view record) { return numberAt(record, kBasenoteOffset); }

int32_t ReadMarkRecord::valueOf(std::string_view record) { return numberAt(record, kValueOffset); }

}  // namespace kobs
