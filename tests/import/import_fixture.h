// Shared set-up of the log import tests: a scratch store (log, usr and tmp directories),
// registered users written from the user record layout, logs built line by line in
// Shift-JIS, and the expected store records built from their layouts with printf formats,
// independently of the store's own record types.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/config.h"
#include "import/log_importer.h"
#include "platform/env.h"
#include "store/note_store.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"
#include "users/user_file.h"

namespace kobs::testing {

// Log lines joined with CR LF, as the terminal program captured them.
inline std::string logLines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// "続きを表示しますか[y/n/c]? "
inline const std::string kPrompt =
    "\x91\xB1\x82\xAB\x82\xF0\x95\\\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x82\xA9[y/n/c]? ";
inline const std::string kHandleTaro = "\x82\xBD\x82\xEB\x82\xA4";    // たろう
inline const std::string kHandleHanako = "\x82\xCD\x82\xC8\x82\xB1";  // はなこ

// Catalogue record: name (35), blank, title (35), blank, file name (7), kind, CR LF.
inline std::string catalogRec(const std::string& name, const std::string& title, const std::string& file,
                              char kind) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-35s %-35s %-7s%c\r\n", name.c_str(), title.c_str(), file.c_str(), kind);
  return buf;
}

// Index record: number (6), flag, date (8), blank, author (8 or 40), blank, response
// count (6), blank, title (73), CR LF.
inline std::string indexRec(bool wide, long number, char flag, const std::string& date, const std::string& author,
                            long count, const std::string& title) {
  int a = wide ? 40 : 8;
  char buf[256];
  std::snprintf(buf, sizeof buf, "%06ld%c%8s %-*.*s %06ld %-73s\r\n", number, flag, date.c_str(), a, a, author.c_str(),
                count, title.c_str());
  return buf;
}

// Note record: basenote (6), blank, response (6), blank, date (8), blank, time (5),
// blank, author (8 or 40), blank, handle (18), blank, size (10), blank, offset (12), CR LF.
inline std::string noteRec(bool wide, long base, long response, const std::string& date, const std::string& time,
                           const std::string& author, const std::string& handle, long size, long offset) {
  int a = wide ? 40 : 8;
  char buf[256];
  std::snprintf(buf, sizeof buf, "%06ld %06ld %8s %5s %-*.*s %-18s %010ld %012ld\r\n", base, response, date.c_str(),
                time.c_str(), a, a, author.c_str(), handle.c_str(), size, offset);
  return buf;
}

// One article display as the service shows it.
struct Screen {
  bool blankLed = true;
  long number = 1;
  std::string boardTitle = "Chat board";
  std::string board = "pc.chat";
  long response = 0;         // 0: "[ BASENOTE ]"
  std::string statusExtra;   // "Closed", "Author Write Only"
  std::string title = "Hello";
  long bytes = 0;            // the "Bytes:" value
  std::string clock = "10:23pm";
  std::string date = "03/07/95";  // month/day/year
  std::string author = "abc12345";
  std::string handle = "Taro";
  std::vector<std::string> text;

  std::string header() const {
    return std::string(blankLed ? " Note " : "Note ") + std::to_string(number) + "  " + boardTitle + " (" + board +
           ")";
  }
  std::string render() const {
    std::string status = response == 0 ? "[ BASENOTE ]" : "[ RESPONSE: " + std::to_string(response) + " ]";
    if (!statusExtra.empty()) status += " " + statusExtra;
    std::string out = header() + "\r\n" + status + "\r\n" + "Title: " + title + "\r\n" + "Bytes: " +
                      std::to_string(bytes) + "  Date: " + clock + " " + date + "  Author: " + author + " (" + handle +
                      ")\r\n";
    for (const std::string& l : text) out += l + "\r\n";
    return out;
  }
  // The text lines as stored: exactly as read, line ends included; the service's continue
  // prompts are no part of the text.
  std::string stored() const {
    std::string out;
    for (const std::string& l : text) {
      if (!isPrompt(l)) out += l + "\r\n";
    }
    return out;
  }
  // Sets "Bytes:" to the size that the text exactly completes in this header form (the
  // service does not count its continue prompts).
  Screen& sized() {
    long n = 0;
    for (const std::string& l : text) {
      if (!isPrompt(l)) n += static_cast<long>(l.size()) + (blankLed ? 1 : 2);
    }
    bytes = blankLed ? n : n - 2;
    return *this;
  }
  static bool isPrompt(const std::string& line) { return line.compare(0, kPrompt.size(), kPrompt) == 0; }
};

class ImportTest : public ::testing::Test {
 protected:
  ImportTest() {
    for (const char* d : {"log", "usr", "tmp"}) dir.makeDir(d);
    config.logDir = dir.path() + "/log\\";
    config.userDir = dir.path() + "/usr\\";
    config.tempDir = dir.path() + "/tmp\\";
  }

  // Registers users (IDs in ascending order) with empty passwords.
  void addUsers(std::initializer_list<std::string> ids) {
    std::string file;
    for (const std::string& id : ids) {
      auto pad = [](std::string s, size_t w) { return s.append(w - s.size(), ' '); };
      std::string stem = seqStem(id);
      file += pad(id, 8) + ' ' + pad("handle", 18) + " " + pad("", 18) + " " + pad(stem, 33) + "\r\n";
    }
    dir.write("usr/userfile.kob", file);
  }

  // A user's file stem: beside the scratch directories, short enough for its 33 columns.
  std::string seqStem(const std::string& id) const { return dir.path() + "/" + id; }

  // Imports the logs, one after the other, in one run; returns what was printed.
  std::string importLogs(std::initializer_list<std::string> logs) { return importLogsWith(env, logs); }
  std::string importLog(const std::string& log) { return importLogs({log}); }
  // The same through another Env (a FaultEnv: failing opens, a full disk).
  std::string importLogsWith(Env& through, std::initializer_list<std::string> logs) {
    CapturedConsole console;
    lastRunOk = true;
    {
      NoteStore store(through, config);
      UserFile users(through, config);
      store.openCatalog();
      users.open();
      int n = 0;
      for (const std::string& log : logs) {
        std::string name = "log" + std::to_string(n++) + ".txt";
        dir.write(name, log);
        LogImporter importer(store, users, through, config, []() -> Console& { std::abort(); });
        std::string path = dir.file(name);
        lastRunOk = importer.importLogFile(path) && lastRunOk;
      }
    }
    errors = console.errors();
    return console.output();
  }

  // The summary line of the last import in the output.
  static std::string summary(const std::string& output) {
    size_t end = output.rfind('\n');
    size_t start = output.rfind('\n', end - 1);
    return output.substr(start + 1, end - start);
  }

  std::string store(const std::string& name) const { return dir.read("log/" + name); }
  std::string catalog() const { return store("notefile.kob"); }

  TempDir dir;
  Config config;
  Env& env = Env::host();
  bool lastRunOk = true;  // every import of the last run answered true
  std::string errors;     // what the last run reported on standard error
};

}  // namespace kobs::testing
