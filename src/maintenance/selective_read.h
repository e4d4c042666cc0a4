// The selective-read list of the mode `u`: selread.lst in the macro directory tells the
// terminal macro, board by board in catalogue order, which basenotes (1 to 999) to fetch on
// the next session: all of them but those that the local users have dropped.
//
// What must stay true: every registered user counts, however many there are; a basenote is
// left out only as the users' marks combine (see selective_read.cc); marks of basenotes
// 1000 and above (moved basenotes) never matter.
#pragma once

#include "config/config.h"
#include "platform/env.h"
#include "store/note_store.h"
#include "users/user_file.h"

namespace kobs {

// Writes #mcr + "selread.lst" (replacing it) from the catalogue and every registered user's
// read marks, then closes the user file. Selecting each board leaves a placeholder record in
// the read-mark file of every user who had none for it. False when the list could not be
// written (said on standard error; the list written last stays as it was).
bool writeSelectiveReadList(Env& env, const Config& config, UserFile& users, NoteStore& store);

}  // namespace kobs
