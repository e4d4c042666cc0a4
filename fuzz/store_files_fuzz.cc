// Fuzz target of damaged and hostile store files: arbitrary bytes as the catalogue, as two
// boards' index, note and text files, as a user's read marks and as a left-over work file
// and commit mark, then a short log imported into that store and the store rebuilt or
// expired. Nothing may crash or trip a sanitizer, and nothing may be written outside the
// store's directory (a catalogue naming "..\..\x" included); anything else aborts.
//
// Input: parts separated by "@@": catalogue, index, notes, text (board 001pcge), notes
// (mailbox board abd1234), read marks of user abcd1234, a work file and mark of 001pcge,
// the log; the first byte of the last part picks the date of the rebuild.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "import/log_importer.h"
#include "maintenance/expire_rebuild.h"
#include "platform/env.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "users/user_file.h"
#include "users/user_record.h"
#include "../tests/support/null_terminal.h"

namespace {

using namespace kobs;

std::string gRoot;  // holds only "w", the working directory of every run

void writeFile(const std::string& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// The names directly in a directory.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  return names;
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/kfs-XXXXXX";  // short: the user's file stem must fit its 33 columns
  if (!mkdtemp(tmpl)) std::abort();
  gRoot = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(gRoot, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kobs::testing::NullTerminal terminal;
  ScopedConsole scope(&terminal);
  const std::vector<std::string> p = split(std::string(reinterpret_cast<const char*>(data), size));

  const std::string work = gRoot + "/w";
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  for (const char* d : {"w", "w/a", "w/a/log", "w/a/usr", "w/a/tmp"}) mkdir((gRoot + "/" + d).c_str(), 0755);
  const std::string log = work + "/a/log/";
  writeFile(log + "notefile.kob", p[0]);
  writeFile(log + "001pcgei.kob", p[1]);
  writeFile(log + "001pcgen.kob", p[2]);
  writeFile(log + "001pcger.kob", p[3]);
  writeFile(log + "abd1234n.kob", p[4]);
  writeFile(work + "/a/usr/abcd1234.seq", p[5]);
  if (!p[6].empty()) writeFile(log + "001pcgen.tmp", p[6]);
  if (!p[7].empty()) writeFile(log + "001pcgec.tmp", p[7].size() == 1 ? std::string() : p[7]);
  UserRecord user;
  user.id = "abcd1234";
  user.handle = "handle";
  user.fileStem = work + "/a/usr\\abcd1234";
  std::string record;
  if (!user.format(&record)) std::abort();
  writeFile(work + "/a/usr/userfile.kob", record);
  writeFile(work + "/in.log", p[8]);

  Env& env = Env::host();
  Config config;
  config.logDir = work + "/a/log\\";
  config.userDir = work + "/a/usr\\";
  config.tempDir = work + "/a/tmp\\";
  config.terminal = TerminalKind::kDumb;
  config.mailBySeparator = !p[8].empty() && (p[8][0] & 1);
  {
    NoteStore store(env, config);
    UserFile users(env, config);
    store.openCatalog();
    users.open();
    LogImporter importer(store, users, env, config, []() -> Console& { std::abort(); });
    std::string path = work + "/in.log";
    importer.importLogFile(path);
  }
  const std::string date = !p[8].empty() && (p[8][0] & 2) ? "93/01/01" : "00/00/00";
  (void)expireAndRebuild(env, config, date);

  // Nothing beside the working directory, nor beside the store's directories in it.
  std::vector<std::string> top = entries(gRoot);
  if (top.size() != 1 || top[0] != "w") std::abort();
  for (const std::string& name : entries(work)) {
    if (name != "a" && name != "in.log") std::abort();
  }
  for (const std::string& name : entries(work + "/a")) {
    if (name != "log" && name != "usr" && name != "tmp") std::abort();
  }
  return 0;
}
