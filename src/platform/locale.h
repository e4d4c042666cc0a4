// What the host's locale says about the terminal's character set.
#pragma once

namespace kobs {

// True when the locale named by the environment (LC_ALL, LC_CTYPE, LANG) uses the UTF-8
// codeset. Reads the locale once and restores the C locale of the program afterwards.
bool localeIsUtf8();

}  // namespace kobs
