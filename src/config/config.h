// The program's settings, read once from kobs.cfg at start-up. Directory settings are
// DOS-style prefixes that end in a backslash (or are empty for the current directory);
// other code puts a file name straight behind them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"
#include "text/log_encoding.h"

namespace kobs {

enum class TerminalKind { kDumb, kPc98 };
enum class TerminalEncoding { kAuto, kSjis, kUtf8 };

struct Config {
  // Directories (at most 39 characters each).
  std::string logDir = "log\\";     // #log: the notes store
  std::string userDir = "usr\\";    // #usr: user file, read marks, help files
  std::string uploadDir = "upl\\";  // #upl: upload queue
  std::string tempDir = "tmp\\";    // #tmp: scratch files
  std::string profileDir = "prf\\"; // #prf: profile texts
  std::string macroDir = "mcr\\";   // #mcr: selective-read list

  // Texts.
  std::string editor;               // #edt; empty: VISUAL, EDITOR, "vi" (see editorCommand)
  std::string defaultUser;          // #def
  std::string menuPrompt = "MENU>>";  // #prm
  std::string closingTemplate;      // #mes (at most 99)
  std::string signatures[2] = {"$C$H /* read up to $r ($D) */$C", "$C$H /* ($D) */$C"};  // #sig
  std::string quoting[5] = {">", ">", "/* from the $r on #$N written by $A ($H) */$C",
                            "/* from the $r on #$N ($B) written by $A ($H) */$C",
                            "/* written by $A ($H) */$C"};  // #inc
  std::string mailDomain = "ascii-net.or.jp";  // #dom

  // Numbers.
  int32_t maxArticleBytes = 0;  // #max; 0: no limit
  int32_t pageHeight = 23;      // #lin, stored form: lines - 2, at least 5

  // Kinds and flags.
  TerminalKind terminal = TerminalKind::kDumb;        // #trm
  TerminalEncoding encoding = TerminalEncoding::kAuto;  // #enc
  LogEncoding logEncoding = LogEncoding::kAuto;          // #lgc: the character set of the logs
  bool askPassword = true;      // #cpw
  bool translateKeys = false;   // #ksh
  bool mailBySeparator = false; // #reg
  bool markNewBoards = false;   // #new
  bool showClock = false;       // #tim
  bool attributionFirst = false;  // #top
  bool generalMailbox = false;  // #gma
  bool showGeneralMailbox = false;  // #gmr

  std::vector<std::string> announcementHeaders;  // #ann, at most 50 lines of 79

  // Whether #edt was given (by kobs.cfg or a user's settings file).
  bool editorSet = false;
  // Whether #lin was given; without it the page height follows the terminal's size.
  bool pageHeightSet = false;
};

}  // namespace kobs
