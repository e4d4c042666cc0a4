// The list rows' unread mark.
#include "browse/unread_mark.h"

#include "users/read_mark_record.h"

namespace kobs {

namespace {

constexpr int32_t kFirstArchiveNumber = 10000;

}  // namespace

char unreadMark(bool mailbox, int32_t basenote, char flag, int32_t mark, bool unread) {
  // A mailbox board gives a blank even for number 10000; elsewhere 9999 still shows its flag.
  char c = mailbox ? ' ' : basenote >= kFirstArchiveNumber ? '*' : flag;
  // Tested before unread, so '-' wins when both hold.
  if (mark == ReadMarkRecord::kDropped) return '-';
  if (unread) return '+';
  return c;
}

}  // namespace kobs
