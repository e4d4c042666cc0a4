// The mode entries. Each mode is wired to its module as the module lands; until then a
// clearly marked stand-in reports that the mode is not in this build.
#include "app/modes.h"

#include "console/console.h"
#include "console/program_texts.h"
#include "import/log_importer.h"
#include "import/log_importer.h"
#include "platform/terminal.h"
#include "maintenance/expire_rebuild.h"
#include "store/note_store.h"
#include "users/registration.h"
#include "maintenance/selective_read.h"
#include "users/user_file.h"

namespace kobs {

namespace {

// STUB: stands in for a mode whose module is not in this build yet.
void notInThisBuild(const char* what) { consolePrintf("%s is not part of this build yet\n", what); }

}  // namespace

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
    setExitStatus(1);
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

void ModeContext::runReader(const std::string&) { notInThisBuild("the reader"); }

void ModeContext::registerUser(const std::string& userId) {
  std::string id = userId;
  ::kobs::registerUser(dialogueConsole(), *users_, config_, id);
}

void ModeContext::importLogFile(const std::string& path) {
  std::string name = path;
  LogImporter importer(*store_, *users_, env_, config_, [this]() -> Console& { return dialogueConsole(); });
  if (!importer.importLogFile(name)) setExitStatus(1);
}

void ModeContext::expireAndRebuild(const std::string& date) {
  if (!::kobs::expireAndRebuild(env_, config_, date)) setExitStatus(1);
}

void ModeContext::writeSelectiveReadList() { ::kobs::writeSelectiveReadList(env_, config_, *users_, *store_); }

}  // namespace kobs
