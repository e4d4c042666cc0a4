// Fuzz target of the log import: arbitrary bytes as a captured log, with a few arbitrary
// kobs.cfg settings, imported into a scratch store with two registered users. After every
// run the store must hold only whole records, in order, whose texts lie inside their text
// files, and no scratch file may be left behind; anything else aborts.
//
// Input: byte 0 gives the length n of a settings text that follows (kobs.cfg format);
// the rest is the log.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/config.h"
#include "config/config_loader.h"
#include "import/log_importer.h"
#include "platform/env.h"
#include "platform/terminal.h"
#include "store/catalog_record.h"
#include "store/index_record.h"
#include "store/note_record.h"
#include "store/note_store.h"
#include "users/user_file.h"
#include "users/user_record.h"

namespace {

using namespace kobs;

class NullTerminal final : public Terminal {
 public:
  void write(std::string_view) override {}
  void flush() override {}
  int readByte() override { return kEndOfInput; }
  bool byteWaiting(int) override { return false; }
  bool inputEnded() const override { return true; }
  bool isInteractive() const override { return false; }
};

std::string gRoot;

std::string hostPath(const std::string& dir, const std::string& name) { return gRoot + "/" + dir + "/" + name; }

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "store invariant broken: %s\n", what);
    std::abort();
  }
}

std::string readAll(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// Empties (or makes) one flat scratch directory.
void clearDir(const std::string& dir) {
  std::string path = gRoot + "/" + dir;
  mkdir(path.c_str(), 0755);
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        unlink((path + "/" + e->d_name).c_str());
      }
    }
    closedir(d);
  }
}

void writeUsers() {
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
  FILE* f = std::fopen(hostPath("usr", "userfile.kob").c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void checkSorted(const std::string& file, size_t length) {
  std::string bytes = readAll(file);
  check(bytes.size() % length == 0, "record file of whole records");
  for (size_t k = length; k < bytes.size(); k += length) {
    check(bytes.compare(k - length, length, bytes, k, length) <= 0, "records in order");
  }
}

void checkStore() {
  std::string catalog = readAll(hostPath("log", "notefile.kob"));
  check(catalog.size() % CatalogRecord::kLength == 0, "catalogue of whole records");
  for (size_t k = 0; k < catalog.size(); k += CatalogRecord::kLength) {
    CatalogRecord c = CatalogRecord::parse(std::string_view(catalog).substr(k, CatalogRecord::kLength));
    check(!c.fileName.empty() && c.fileName.size() <= 7, "file name of 1 to 7 bytes");
    for (char ch : c.fileName) check(ch != '/' && ch != '\\' && ch != '.', "file name inside the log directory");
    bool wide = c.isMailbox();
    checkSorted(hostPath("log", c.fileName + "i.kob"), IndexRecord::length(wide));
    checkSorted(hostPath("log", c.fileName + "n.kob"), NoteRecord::length(wide));
    std::string notes = readAll(hostPath("log", c.fileName + "n.kob"));
    std::string text = readAll(hostPath("log", c.fileName + "r.kob"));
    size_t len = NoteRecord::length(wide);
    for (size_t p = 0; p + len <= notes.size(); p += len) {
      NoteRecord n = NoteRecord::parse(std::string_view(notes).substr(p, len), wide);
      check(n.offset >= 0 && n.size >= 0 && n.offset + n.size <= static_cast<int64_t>(text.size()),
            "text inside the text file");
    }
  }
  struct stat st;
  check(stat(hostPath("tmp", "readmail.tmp").c_str(), &st) != 0, "readmail.tmp deleted");
  check(stat(hostPath("tmp", "basenote.tmp").c_str(), &st) != 0, "basenote.tmp deleted");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/kobs-fuzz-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  gRoot = tmpl;
  // libFuzzer ends a run with exit(), so the scratch store goes with the process.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(gRoot, ec);
  });
  for (const char* d : {"log", "usr", "tmp"}) clearDir(d);
  writeUsers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullTerminal terminal;
  ScopedConsole scope(&terminal);
  size_t n = size > 0 ? data[0] : 0;
  if (n > size - (size > 0 ? 1 : 0)) n = size > 0 ? size - 1 : 0;
  std::string settings(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), n);
  std::string log(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0) + n,
                  size - n - (size > 0 ? 1 : 0));

  clearDir("log");
  clearDir("tmp");
  Env& env = Env::host();
  Config config;
  std::string cfgPath = gRoot + "/tmp/fuzz.cfg";
  {
    FILE* f = std::fopen(cfgPath.c_str(), "wb");
    std::fwrite(settings.data(), 1, settings.size(), f);
    std::fclose(f);
  }
  readSettingsFile(env, cfgPath, &config);
  std::remove(cfgPath.c_str());
  // The store and the scratch files always live in the scratch directories.
  config.logDir = gRoot + "/log\\";
  config.userDir = gRoot + "/usr\\";
  config.tempDir = gRoot + "/tmp\\";
  config.terminal = TerminalKind::kDumb;
  std::string logPath = gRoot + "/in.log";
  {
    FILE* f = std::fopen(logPath.c_str(), "wb");
    std::fwrite(log.data(), 1, log.size(), f);
    std::fclose(f);
  }
  {
    NoteStore store(env, config);
    UserFile users(env, config);
    store.openCatalog();
    users.open();
    LogImporter importer(store, users, env, config, []() -> Console& { std::abort(); });
    std::string path = logPath;
    importer.importLogFile(path);
  }
  checkStore();
  return 0;
}
