// Fuzz target of the log import: arbitrary bytes as a captured log, with a few arbitrary
// kobs.cfg settings, imported into a scratch store with two registered users. After every
// run the store must hold only whole records, in order, whose texts lie inside their text
// files, and no scratch file may be left behind; anything else aborts.
//
// The store lives in an in-memory Env. What is the same for every input is made once: the
// directories, the user file and the default settings. Each run then writes the settings
// and the log over the files of the run before, and after its checks removes every file it
// made and puts the user file and the settings back as they were, so that no input can see
// what an earlier one left. Everything a run allocates it frees again (a buffer kept from
// run to run only grows in place), which spares it libFuzzer's second run and leak check of
// an input that seems to leak.
//
// Input: byte 0 gives the length n of a settings text that follows (kobs.cfg format);
// the rest is the log.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "config/config_loader.h"
#include "import/log_importer.h"
#include "platform/env.h"
#include "platform/memory_env.h"
#include "platform/terminal.h"
#include "store/catalog_record.h"
#include "store/index_record.h"
#include "store/note_record.h"
#include "store/note_store.h"
#include "users/user_file.h"
#include "users/user_record.h"
#include "../tests/support/null_terminal.h"

namespace {

using namespace kobs;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "store invariant broken: %s\n", what);
    std::abort();
  }
}

void putFile(MemoryEnv& env, const std::string& path, std::string_view bytes) {
  if (!env.writeFile(path, bytes)) std::abort();
}

std::string_view bytesAt(const uint8_t* data, size_t n) { return {reinterpret_cast<const char*>(data), n}; }

std::string usersFile() {
  std::string bytes;
  for (const char* id : {"abcd1234", "user0001"}) {
    UserRecord r;
    r.id = id;
    r.handle = "handle";
    r.scrambledPassword = "";
    r.fileStem = std::string("usr\\") + id;
    std::string rec;
    if (!r.format(&rec)) std::abort();
    bytes += rec;
  }
  return bytes;
}

// The store and everything every run starts from. The checks look at the files where
// they lie, and build their paths in one buffer kept from run to run.
struct Scene {
  const std::string settingsPath = "fuzz.cfg";
  const std::string logPath = "in.log";
  const std::string usersPath = "usr\\userfile.kob";
  const std::string catalogPath = "log\\notefile.kob";
  const std::string readmailPath = "tmp\\readmail.tmp";
  const std::string basenotePath = "tmp\\basenote.tmp";
  const std::string userRecords = usersFile();
  const Config defaults;
  MemoryEnv env;
  Config config;
  std::string path;

  Scene() {
    for (const char* d : {"log", "usr", "tmp"}) env.createDirectory(d);
    putFile(env, usersPath, userRecords);
    putFile(env, settingsPath, "");
    putFile(env, logPath, "");
  }

  const std::string& boardFile(const std::string& name, const char* suffix) {
    return path.assign("log\\").append(name).append(suffix);
  }

  // The file's bytes where they lie (none for a missing file).
  std::string_view contents(const std::string& file) {
    std::string_view bytes;
    return env.viewFile(file, &bytes) ? bytes : std::string_view();
  }

  void checkSorted(std::string_view bytes, size_t length) {
    check(bytes.size() % length == 0, "record file of whole records");
    for (size_t k = length; k < bytes.size(); k += length) {
      check(bytes.substr(k - length, length) <= bytes.substr(k, length), "records in order");
    }
  }

  void checkStore() {
    std::string_view catalog = contents(catalogPath);
    check(catalog.size() % CatalogRecord::kLength == 0, "catalogue of whole records");
    for (size_t k = 0; k < catalog.size(); k += CatalogRecord::kLength) {
      CatalogRecord c = CatalogRecord::parse(catalog.substr(k, CatalogRecord::kLength));
      check(!c.fileName.empty() && c.fileName.size() <= 7, "file name of 1 to 7 bytes");
      for (char ch : c.fileName) check(ch != '/' && ch != '\\' && ch != '.', "file name inside the log directory");
      bool wide = c.isMailbox();
      checkSorted(contents(boardFile(c.fileName, "i.kob")), IndexRecord::length(wide));
      const size_t textSize = contents(boardFile(c.fileName, "r.kob")).size();
      std::string_view notes = contents(boardFile(c.fileName, "n.kob"));
      size_t len = NoteRecord::length(wide);
      checkSorted(notes, len);
      for (size_t p = 0; p + len <= notes.size(); p += len) {
        NoteRecord n = NoteRecord::parseNumbers(notes.substr(p, len), wide);
        check(n.offset >= 0 && n.size >= 0 && n.offset + n.size <= static_cast<int64_t>(textSize),
              "text inside the text file");
      }
    }
    check(!env.fileExists(readmailPath), "readmail.tmp deleted");
    check(!env.fileExists(basenotePath), "basenote.tmp deleted");
  }

  // Back to the scene the next run starts from.
  void reset() {
    check(env.removeFilesIn("", {settingsPath, logPath}).isOk(), "the root directory is there");
    check(env.removeFilesIn("log").isOk(), "the log directory is there");
    check(env.removeFilesIn("usr", {"userfile.kob"}).isOk(), "the user directory is there");
    check(env.removeFilesIn("tmp").isOk(), "the scratch directory is there");
    if (contents(usersPath) != userRecords) putFile(env, usersPath, userRecords);
    check(env.entryCount("") == 5 && env.entryCount("log") == 0 && env.entryCount("usr") == 1 &&
              env.entryCount("tmp") == 0,
          "the run made no directory");
    config = defaults;
  }
};

}  // namespace

// The address sanitizer's settings for this target, read before ASAN_OPTIONS (which can
// set them back). Every allocation and every free records its call stack, for the report
// of a bad access or a leak. The innermost 4 frames (not 30) name the operator new, the
// container's growth and the kobs code that allocated, and the target runs about 6 %
// more inputs a second than with 12 (2 frames are no faster). What is detected is
// unchanged, and so is the stack of the bad access itself, which is whole; a report's
// allocation and free stacks are whole again when its input is run once more with
// ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options() { return "malloc_context_size=4"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kobs::testing::NullTerminal terminal;
  static Scene scene;
  ScopedConsole scope(&terminal);
  const uint8_t* settings = size > 0 ? data + 1 : data;
  size_t settingsSize = size > 0 ? std::min<size_t>(data[0], size - 1) : 0;
  const uint8_t* log = settings + settingsSize;
  size_t logSize = size - (log - data);

  MemoryEnv& env = scene.env;
  Config& config = scene.config;
  putFile(env, scene.settingsPath, bytesAt(settings, settingsSize));
  putFile(env, scene.logPath, bytesAt(log, logSize));
  readSettingsFile(env, scene.settingsPath, &config);
  // The store and the scratch files always live in the scratch directories.
  config.logDir = "log\\";
  config.userDir = "usr\\";
  config.tempDir = "tmp\\";
  config.terminal = TerminalKind::kDumb;
  {
    NoteStore store(env, config);
    UserFile users(env, config);
    // The import opens the user file itself (the program's mode opens it as well first).
    store.openCatalog();
    LogImporter importer(store, users, env, config, []() -> Console& { std::abort(); });
    std::string path = scene.logPath;
    importer.importLogFile(path);
  }
  scene.checkStore();
  scene.reset();
  return 0;
}
