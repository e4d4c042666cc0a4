// What one run of the reader works with: the host, the settings, the console and pager,
// the notes store, the user file with the logged-in user, the user's read marks, the one
// screen file's view, the two flags of the article level, and the search text kept
// between searches.
#pragma once

#include <cstdint>
#include <string>

#include "config/config.h"
#include "console/console.h"
#include "outgoing/compose_context.h"
#include "pager/pager.h"
#include "pager/view_file.h"
#include "platform/env.h"
#include "store/note_store.h"
#include "users/seq_file.h"
#include "users/user_file.h"

namespace kobs {

struct ReaderSession {
  ReaderSession(Env& env, Config& config, Console& console, Pager& pager, NoteStore& store, UserFile& users,
                SeqFile& marks);

  Env& env;
  Config& config;
  Console& console;
  Pager& pager;
  NoteStore& store;
  UserFile& users;
  SeqFile& marks;
  ViewFile view;
  bool show = false;   // stay at the article level
  bool again = false;  // show the board list again when the article level ends
  std::string searchText;

  const UserRecord& user() const { return users.current(); }
  // The composing operations' view of the session, with the pager's list browser (which
  // offers the upload list on '@' in the board list and the note index) and text viewer.
  ComposeContext compose();
};

}  // namespace kobs
