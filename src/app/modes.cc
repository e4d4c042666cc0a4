// The mode entries, each wired to its module.
#include "app/modes.h"

#include "app/usage_screen.h"
#include "console/console.h"
#include "import/log_importer.h"
#include "platform/terminal.h"
#include "maintenance/expire_rebuild.h"
#include "reader/run_reader.h"
#include "store/note_store.h"
#include "users/registration.h"
#include "maintenance/selective_read.h"
#include "text/sjis.h"
#include "users/user_file.h"

namespace kobs {

ModeContext::ModeContext(Env& env, Config& config)
    : env_(env),
      config_(config),
      store_(std::make_unique<NoteStore>(env, config)),
      users_(std::make_unique<UserFile>(env, config)) {}

ModeContext::~ModeContext() {
  importer_.reset();
  console_.reset();
  // The user file goes first; closing the store then sorts its open board when the
  // import asked for that, and releases the store's lock.
  users_.reset();
  store_.reset();
}

bool ModeContext::open() {
  if (store_->openCatalog() == CatalogOpen::kLocked) {
    // Another kobs is using the store: its message has been printed.
    return false;
  }
  // An unopened user file has said so; every mode copes with it.
  users_->open();
  return true;
}

Console& ModeContext::dialogueConsole() {
  if (!console_) console_ = std::make_unique<Console>(config_, env_);
  return *console_;
}

int ModeContext::runReader(const std::string& userId) {
  std::string id = userId;
  ReaderEnd end = ::kobs::runReader(env_, config_, dialogueConsole(), *store_, *users_, id);
  // An interruption ends the run as it stands: no usage screen.
  if (dialogueConsole().interrupted()) return 1;
  return end == ReaderEnd::kRefused ? showUsage() : 0;
}

int ModeContext::registerUser(const std::string& userId) {
  std::string id = userId;
  bool done = ::kobs::registerUser(dialogueConsole(), *users_, config_, id);
  // An interruption ends the run as it stands: no refusal, no usage screen.
  if (dialogueConsole().interrupted()) return 1;
  return done ? 0 : showUsage();
}

int ModeContext::importLogFile(const std::string& path) {
  std::string name = path;
  LogImporter importer(*store_, *users_, env_, config_, [this]() -> Console& { return dialogueConsole(); });
  return importer.importLogFile(name) ? 0 : 1;
}

int ModeContext::expireAndRebuild(const std::string& date) {
  if (!isExpiryDate(date)) {
    consoleWrite("Illegal date format. (ex. \"92/12/06\")\n");
    return showUsage();
  }
  return ::kobs::expireAndRebuild(env_, config_, date) ? 0 : 1;
}

int ModeContext::writeSelectiveReadList() {
  return ::kobs::writeSelectiveReadList(env_, config_, *users_, *store_) ? 0 : 1;
}

}  // namespace kobs
