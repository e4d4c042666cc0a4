// The reader, the program's main mode (kobs, kobs v, kobs <id>): the login, then the board
// list and the article level by turns until the user leaves.
#pragma once

#include <string>

#include "config/config.h"
#include "console/console.h"
#include "platform/env.h"
#include "store/note_store.h"
#include "users/user_file.h"

namespace kobs {

enum class ReaderEnd {
  kDone,     // the user left, or was not known ("Who are you?")
  kRefused,  // a wrong password, or a store without boards: the usage screen is due
};

// userId holds the ID from the command line or #def, or is empty (the login asks for it).
ReaderEnd runReader(Env& env, Config& config, Console& console, NoteStore& store, UserFile& users, std::string& userId);

}  // namespace kobs
