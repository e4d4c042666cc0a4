// Fuzz target of the log import: arbitrary bytes as a captured log, with a few arbitrary
// kobs.cfg settings, imported into a scratch store with two registered users. After every
// run the store must hold only whole records, in order, whose texts lie inside their text
// files, and no scratch file may be left behind; anything else aborts.
//
// The store lives in an in-memory Env, fresh for every input, so that a run costs no disk
// and no input can see what an earlier one left; the run leaves nothing allocated behind,
// which spares it libFuzzer's second run and leak check of an input that seems to leak.
// What is the same for every input (the user file's bytes) is made once.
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

std::string readAll(MemoryEnv& env, const std::string& path) {
  std::string out;
  env.readFile(path, &out);
  return out;
}

void putFile(MemoryEnv& env, const std::string& path, const uint8_t* bytes, size_t n) {
  std::unique_ptr<File> file;
  if (!env.openFile(path, OpenMode::kCreateTruncate, &file) || !file->writeAt(0, bytes, n)) std::abort();
}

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

void checkSorted(MemoryEnv& env, const std::string& file, size_t length) {
  std::string bytes = readAll(env, file);
  check(bytes.size() % length == 0, "record file of whole records");
  for (size_t k = length; k < bytes.size(); k += length) {
    check(bytes.compare(k - length, length, bytes, k, length) <= 0, "records in order");
  }
}

void checkStore(MemoryEnv& env) {
  std::string catalog = readAll(env, "log\\notefile.kob");
  check(catalog.size() % CatalogRecord::kLength == 0, "catalogue of whole records");
  for (size_t k = 0; k < catalog.size(); k += CatalogRecord::kLength) {
    CatalogRecord c = CatalogRecord::parse(std::string_view(catalog).substr(k, CatalogRecord::kLength));
    check(!c.fileName.empty() && c.fileName.size() <= 7, "file name of 1 to 7 bytes");
    for (char ch : c.fileName) check(ch != '/' && ch != '\\' && ch != '.', "file name inside the log directory");
    bool wide = c.isMailbox();
    std::string stem = "log\\" + c.fileName;
    checkSorted(env, stem + "i.kob", IndexRecord::length(wide));
    checkSorted(env, stem + "n.kob", NoteRecord::length(wide));
    std::string notes = readAll(env, stem + "n.kob");
    std::string text = readAll(env, stem + "r.kob");
    size_t len = NoteRecord::length(wide);
    for (size_t p = 0; p + len <= notes.size(); p += len) {
      NoteRecord n = NoteRecord::parse(std::string_view(notes).substr(p, len), wide);
      check(n.offset >= 0 && n.size >= 0 && n.offset + n.size <= static_cast<int64_t>(text.size()),
            "text inside the text file");
    }
  }
  check(!env.fileExists("tmp\\readmail.tmp"), "readmail.tmp deleted");
  check(!env.fileExists("tmp\\basenote.tmp"), "basenote.tmp deleted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kobs::testing::NullTerminal terminal;
  static const std::string users = usersFile();
  ScopedConsole scope(&terminal);
  const uint8_t* settings = size > 0 ? data + 1 : data;
  size_t settingsSize = size > 0 ? std::min<size_t>(data[0], size - 1) : 0;
  const uint8_t* log = settings + settingsSize;
  size_t logSize = size - (log - data);

  MemoryEnv env;
  for (const char* d : {"log", "usr", "tmp"}) env.createDirectory(d);
  if (!writeWholeFile(env, "usr\\userfile.kob", users)) std::abort();
  putFile(env, "fuzz.cfg", settings, settingsSize);
  putFile(env, "in.log", log, logSize);
  Config config;
  readSettingsFile(env, "fuzz.cfg", &config);
  // The store and the scratch files always live in the scratch directories.
  config.logDir = "log\\";
  config.userDir = "usr\\";
  config.tempDir = "tmp\\";
  config.terminal = TerminalKind::kDumb;
  {
    NoteStore store(env, config);
    UserFile users(env, config);
    store.openCatalog();
    users.open();
    LogImporter importer(store, users, env, config, []() -> Console& { std::abort(); });
    std::string path = "in.log";
    importer.importLogFile(path);
  }
  checkStore(env);
  return 0;
}
