// The one-character mark that the note index and the response index show in front of
// each row: what the basenote is, and whether the user has read it.
#pragma once

#include <cstdint>

namespace kobs {

// In order: a mailbox board gives a blank, an archive note (number 10000 and above) '*',
// any other basenote its index flag (blank, '%' closed, '@' author write only); then a
// basenote the user has set aside (mark 10000) shows '-' instead, and an unread row '+'.
char unreadMark(bool mailbox, int32_t basenote, char flag, int32_t mark, bool unread);

}  // namespace kobs
