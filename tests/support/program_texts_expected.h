// The usage screen and the closing line as the program prints them to the terminal
// (Shift-JIS, "\n" line ends), built line by line from their quoted texts, for tests that
// compare what a run prints.
#pragma once

#include <string>

namespace kobs::testing {

inline std::string expectedUsage() {
  std::string s;
  s += "\n";
  s += "KOBs(KobReader)\n";
  s += "=== < ASCII-NET LOG VIEWER > " + std::string(49, '=') + "\n";
  s += "\n";
  // The Japanese texts in code page 932.
  s += " kobs [v] [<ASCII-NET's ID>] : \x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x89\x7B\x97\x97\n";
  s += " kobs  a  [<ASCII-NET's ID>] : \x83\x86\x81\x5B\x83\x55\x81\x5B\x93\x6F\x98\x5E, "
       "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68\x95\xCF\x8D\x58\n";
  s += " kobs  l  [<LOG filename>]   : \x83\x8D\x83\x4F\x83\x4A\x83\x62\x83\x67\n";
  s += " kobs  d  [<delete date>]    : \x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x8D\xED\x8F\x9C, "
       "\x8D\xC4\x8D\x5C\x92\x7A(yy/mm/dd)\n";
  s += " kobs  r                     : \x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x8D\xC4\x8D\x5C\x92\x7A\n";
  s += std::string(63, ' ') + "[] \x93\xE0\x82\xCD\x8F\xC8\x97\xAA\x89\xC2\n";
  s += "\n";
  s += std::string(64, '=') + "\x82\xB1\x82\xD4\x82\xB8ver0.70=\n";
  return s;
}

inline std::string expectedClosing() { return "\nSee you next...\n"; }

}  // namespace kobs::testing
