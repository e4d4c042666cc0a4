// The mode entries. Each mode is wired to its module as the module lands; until then a
// clearly marked stand-in reports that the mode is not in this build.
#include "app/modes.h"

#include "platform/terminal.h"

namespace kobs {

namespace {

// STUB: stands in for a mode whose module is not in this build yet.
void notInThisBuild(const char* what) { consolePrintf("%s is not part of this build yet\n", what); }

}  // namespace

ModeContext::ModeContext(Env& env, Config& config) : env_(env), config_(config) {}

ModeContext::~ModeContext() = default;

bool ModeContext::open() { return true; }

void ModeContext::runReader(const std::string&) { notInThisBuild("the reader"); }

void ModeContext::registerUser(const std::string&) { notInThisBuild("registration"); }

void ModeContext::importLogFile(const std::string&) { notInThisBuild("the log import"); }

void ModeContext::expireAndRebuild(const std::string&) { notInThisBuild("expiry and rebuild"); }

void ModeContext::writeSelectiveReadList() { notInThisBuild("the selective-read list"); }

}  // namespace kobs
