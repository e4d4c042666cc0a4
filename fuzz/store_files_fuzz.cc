// Fuzz target of damaged and hostile store files: arbitrary bytes as the catalogue, as two
// boards' index, note and text files, as a user's read marks and as a left-over work file
// and commit mark, then a short log imported into that store and the store rebuilt or
// expired. Nothing may crash or trip a sanitizer, and nothing may be written outside the
// store's directory (a catalogue naming "..\..\x" included); anything else aborts.
//
// The files live in an in-memory Env, fresh for every input, whose root holds only
// the working directory "w": whatever a run writes anywhere else shows in the listing of
// the root or of the directories above the store's.
//
// Input: parts separated by "@@": catalogue, index, notes, text (board 001pcge), notes
// (mailbox board abd1234), read marks of user abcd1234, a work file and mark of 001pcge,
// the log. Of the first byte of the log, bit 0 turns on the mail separator setting and
// bit 1 picks the date of the rebuild.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config.h"
#include "import/log_importer.h"
#include "maintenance/expire_rebuild.h"
#include "platform/env.h"
#include "platform/memory_env.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "users/user_file.h"
#include "users/user_record.h"
#include "../tests/support/null_terminal.h"

namespace {

using namespace kobs;

void put(MemoryEnv& env, const std::string& path, const std::string& bytes) {
  if (!writeWholeFile(env, path, bytes)) std::abort();
}

// Aborts unless the directory holds nothing but the names allowed.
void checkOnly(MemoryEnv& env, const std::string& directory, const std::vector<std::string>& allowed) {
  for (const std::string& name : env.listDirectory(directory)) {
    bool found = false;
    for (const std::string& a : allowed) found = found || name == a;
    if (!found) std::abort();
  }
}

std::vector<std::string> split(const std::string& input) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t sep = input.find("@@", at);
    if (sep == std::string::npos) break;
    parts.push_back(input.substr(at, sep - at));
    at = sep + 2;
  }
  parts.push_back(input.substr(at));
  parts.resize(9);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kobs::testing::NullTerminal terminal;
  ScopedConsole scope(&terminal);
  const std::vector<std::string> p = split(std::string(reinterpret_cast<const char*>(data), size));

  MemoryEnv env;
  for (const char* d : {"w\\a\\log", "w\\a\\usr", "w\\a\\tmp"}) {
    if (!env.createDirectories(d)) std::abort();
  }
  const std::string log = "w\\a\\log\\";
  put(env, log + "notefile.kob", p[0]);
  put(env, log + "001pcgei.kob", p[1]);
  put(env, log + "001pcgen.kob", p[2]);
  put(env, log + "001pcger.kob", p[3]);
  put(env, log + "abd1234n.kob", p[4]);
  put(env, "w\\a\\usr\\abcd1234.seq", p[5]);
  if (!p[6].empty()) put(env, log + "001pcgen.tmp", p[6]);
  if (!p[7].empty()) put(env, log + "001pcgec.tmp", p[7].size() == 1 ? std::string() : p[7]);
  UserRecord user;
  user.id = "abcd1234";
  user.handle = "handle";
  user.fileStem = "w\\a\\usr\\abcd1234";
  std::string record;
  if (!user.format(&record)) std::abort();
  put(env, "w\\a\\usr\\userfile.kob", record);
  put(env, "w\\in.log", p[8]);

  Config config;
  config.logDir = log;
  config.userDir = "w\\a\\usr\\";
  config.tempDir = "w\\a\\tmp\\";
  config.terminal = TerminalKind::kDumb;
  config.mailBySeparator = !p[8].empty() && (p[8][0] & 1);
  {
    NoteStore store(env, config);
    UserFile users(env, config);
    store.openCatalog();
    users.open();
    LogImporter importer(store, users, env, config, []() -> Console& { std::abort(); });
    std::string path = "w\\in.log";
    importer.importLogFile(path);
  }
  const std::string date = !p[8].empty() && (p[8][0] & 2) ? "93/01/01" : "00/00/00";
  // The rebuild's own threads would cost every input their start and make its coverage
  // depend on their timing; the same steps run on the copying thread.
  (void)expireAndRebuild(env, config, date, RebuildThreads{0, 0});

  // Nothing beside the working directory, nor beside the store's directories in it.
  checkOnly(env, "", {"w"});
  checkOnly(env, "w", {"a", "in.log"});
  checkOnly(env, "w\\a", {"log", "usr", "tmp"});
  return 0;
}
