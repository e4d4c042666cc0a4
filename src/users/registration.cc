// Registration, password change and login. Every typed password lives in a HiddenText,
// which wipes its bytes when it goes; the user file keeps the one set during this run only
// in memory and stores nothing but its hash.
#include "users/registration.h"

#include "console/program_texts.h"
#include "platform/terminal.h"
#include "text/sjis.h"
#include "users/user_paths.h"
#include "users/user_record.h"

namespace kobs {

namespace {

constexpr int32_t kIdEntryMaximum = 10;
constexpr int32_t kHandleEntryMaximum = 18;
constexpr const char* kInputEnded = "The input ended before every answer was given.";

// Shows the ID given, or asks for it.
void askForId(Console& console, std::string& userId) {
  if (!userId.empty()) {
    consolePrintf("login User ID: %s\n", userId.c_str());
    return;
  }
  consoleWrite("login User ID: ");
  EditBuffer buffer{kIdEntryMaximum, ""};
  userId = console.editLine(buffer);
  consoleWrite("\n");
}

// Why a new ID cannot be registered, or empty when it can. The ID becomes part of file
// names (the user's files, the mailbox board), so it must make a plain DOS file name.
std::string idRefusal(const Config& config, const std::string& id) {
  if (id.empty()) return "No user ID was given.";
  if (id.size() > UserRecord::kIdWidth) return "A user ID has at most 8 characters.";
  for (char c : id) {
    if (c <= 0x20 || c >= 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return "A user ID holds only printable characters, none of \\ / : * ? \" < > |.";
    }
  }
  if (userFileStem(config, id).size() > UserRecord::kFileStemWidth) {
    return "The user directory is too long: directory and user ID may have at most 33 characters.";
  }
  return std::string();
}

// Every refusal ends the same way; the caller then shows the usage screen.
bool refuse(const std::string& reason) {
  if (!reason.empty()) consolePrintf("%s\n", reason.c_str());
  consoleWrite("Sorry.\n");
  return false;
}

bool changePassword(Console& console, UserFile& users) {
  {
    HiddenText old = console.readHidden("User Password:");
    if (console.interrupted()) return false;
    if (!users.checkPassword(old.text())) return refuse("");
  }
  {
    HiddenText fresh = console.readHidden(" New Password:");
    if (console.interrupted()) return false;
    users.setPassword(fresh.text());
  }
  {
    HiddenText again = console.readHidden("   Type Again:");
    if (console.interrupted()) return false;
    if (!users.checkPassword(again.text())) return refuse("");
  }
  if (console.inputEnded()) return refuse(kInputEnded);
  if (!users.saveCurrentUser()) return refuse("The user file could not be written.");
  consoleWrite("Password changed.\n");
  return true;
}

bool registerNewUser(Console& console, UserFile& users, const Config& config, const std::string& id) {
  std::string reason = idRefusal(config, id);
  if (reason.empty() && !users.isOpen()) reason = "The user file is not open, so nobody can be registered.";
  if (!reason.empty()) return refuse(reason);
  users.setUserId(id);
  {
    HiddenText password = console.readHidden("User Password:");
    if (console.interrupted()) return false;
    users.setPassword(password.text());
  }
  {
    HiddenText again = console.readHidden("   Type Again:");
    if (console.interrupted()) return false;
    if (!users.checkPassword(again.text())) return refuse("");
  }
  consoleWrite("  Your handle: ");
  EditBuffer handle{kHandleEntryMaximum, ""};
  // A handle typed to the last byte may end in half a double-byte character: that half goes.
  users.setHandle(std::string(cutToCharacters(console.editLine(handle), kHandleEntryMaximum)));
  if (console.interrupted()) return false;
  // Answers cut short by the end of the input (or an interruption) are no answers: an
  // empty pipe must not register a user without a password.
  if (console.inputEnded()) {
    consoleWrite("\n");
    return refuse(kInputEnded);
  }
  users.setFileStem(userFileStem(config, id));
  const bool saved = users.saveCurrentUser();
  consoleWrite("\n");
  if (!saved) return refuse("The user file could not be written.");
  consoleWrite("Thank you for your join!\n");
  return true;
}

}  // namespace

bool registerUser(Console& console, UserFile& users, Config& config, std::string& userId) {
  showBanner();
  askForId(console, userId);
  if (console.interrupted()) return false;
  if (users.findUser(userId)) return changePassword(console, users);
  return registerNewUser(console, users, config, userId);
}

LoginResult loginUser(Console& console, UserFile& users, Config& config, std::string& userId) {
  showBanner();
  askForId(console, userId);
  if (console.interrupted()) return LoginResult::kInterrupted;
  if (!userId.empty() && userId.back() == '?') {
    userId.pop_back();
    config.markNewBoards = false;
  }
  if (!users.findUser(userId)) {
    consoleWrite("Who are you?\n");
    return LoginResult::kUnknownUser;
  }
  if (!config.askPassword) return LoginResult::kLoggedIn;
  HiddenText password = console.readHidden("User Password:");
  if (console.interrupted()) return LoginResult::kInterrupted;
  if (!users.checkPassword(password.text())) {
    refuse("");
    return LoginResult::kWrongPassword;
  }
  return LoginResult::kLoggedIn;
}

}  // namespace kobs
