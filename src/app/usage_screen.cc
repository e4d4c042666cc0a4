// The usage screen in Shift-JIS. Its texts are the program's own and must stay byte for
// byte as they are.
#include "app/usage_screen.h"

#include <string>

#include "console/program_texts.h"
#include "platform/terminal.h"

namespace kobs {

int showUsage() {
  consoleWrite("\n");
  consoleWrite("KOBs(KobReader)\n");
  consoleWrite("=== < ASCII-NET LOG VIEWER > " + std::string(49, '=') + "\n");
  consoleWrite("\n");
  // " kobs [v] [<ASCII-NET's ID>] : (read messages)"
  consoleWrite(" kobs [v] [<ASCII-NET's ID>] : \x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x89\x7B\x97\x97\n");
  // " kobs  a  [<ASCII-NET's ID>] : (register user, change password)"
  consoleWrite(
      " kobs  a  [<ASCII-NET's ID>] : \x83\x86\x81\x5B\x83\x55\x81\x5B\x93\x6F\x98\x5E, "
      "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68\x95\xCF\x8D\x58\n");
  // " kobs  l  [<LOG filename>]   : (cut the log)"
  consoleWrite(" kobs  l  [<LOG filename>]   : \x83\x8D\x83\x4F\x83\x4A\x83\x62\x83\x67\n");
  // " kobs  d  [<delete date>]    : (delete messages, rebuild)(yy/mm/dd)"
  consoleWrite(
      " kobs  d  [<delete date>]    : \x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x8D\xED\x8F\x9C, "
      "\x8D\xC4\x8D\x5C\x92\x7A(yy/mm/dd)\n");
  // " kobs  r                     : (rebuild messages)"
  consoleWrite(" kobs  r                     : \x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x8D\xC4\x8D\x5C\x92\x7A\n");
  // "[] (may be left out)"
  consoleWrite(std::string(63, ' ') + "[] \x93\xE0\x82\xCD\x8F\xC8\x97\xAA\x89\xC2\n");
  consoleWrite("\n");
  // "(kobs)ver0.70="
  consoleWrite(std::string(64, '=') + formatText("\x82\xB1\x82\xD4\x82\xB8ver%s=\n", kVersionText));
  return 1;
}

}  // namespace kobs
