// The two console dialogues on the user file: registration or password change (mode a) and
// the login at the start of the reader. Both print the banner, then take the user ID from
// the caller's buffer (command line or #def) or ask for it.
#pragma once

#include <string>

#include "config/config.h"
#include "console/console.h"
#include "users/user_file.h"

namespace kobs {

// Registers a new user (password twice, handle) or changes a registered user's password
// (old one, new one twice). On any refusal prints a reason where there is one, then
// "Sorry.", writes nothing and answers false: the caller shows the usage screen. An
// interruption at one of the prompts also answers false, with nothing more asked or printed.
// A new ID must be usable in file names: 1 to 8 printable characters, none of
// \ / : * ? " < > |, and #usr + ID must fit the 33 characters of the file stem.
bool registerUser(Console& console, UserFile& users, Config& config, std::string& userId);

enum class LoginResult {
  kLoggedIn,       // the user may go on
  kUnknownUser,    // "Who are you?" has been printed; the run ends without the usage screen
  kWrongPassword,  // "Sorry." has been printed; the caller shows the usage screen
  kInterrupted,    // an interruption came at a prompt: the run ends there, nothing more printed
};

// Identifies the user (a trailing "?" is removed and switches the board list's unread
// marks off for this run) and, with #cpw on, checks the password.
LoginResult loginUser(Console& console, UserFile& users, Config& config, std::string& userId);

}  // namespace kobs
