// The subject offered for a reply to the current mail.
#pragma once

#include <string>

#include "store/note_store.h"

namespace kobs {

// Subject text is at most this long.
inline constexpr size_t kSubjectMaximum = 99;

// For a mail (a response of a mailbox board) the subject becomes "Re:  " and the text of
// the mail's "Subject:" line (without a "Re:  " it already has), cut to 99 bytes at a
// character boundary; a mail without that line gives "Re:  ReplyMail". A basenote leaves
// the subject as it is.
void replySubject(NoteStore& store, std::string* subject);

}  // namespace kobs
