// The character sets a captured log may have been kept in, and their recognition from the
// log's own bytes (never from its name).
//
// Recognition looks at a window of text that begins with the first byte that is not
// plain ASCII: a text of ASCII only is the same in every one of these sets, so the choice
// can wait until such a byte appears. Of the readings that fit the window, the one with
// the fewest invalid or unassigned characters wins, then the one with the fewest
// characters foreign to Japanese text, then the one with the fewest half-width katakana
// (EUC-JP kana and Kanji read as Shift-JIS are all half-width katakana); a tie goes to
// UTF-8, then Shift-JIS, then EUC-JP.
#pragma once

#include <string_view>

namespace kobs {

enum class LogEncoding { kAuto, kSjis, kEuc, kJis, kUtf8 };

// Reads a `#lgc` value (auto, sjis, euc, jis, utf8; any case); false, and *encoding
// unchanged, for anything else.
bool parseLogEncoding(std::string_view value, LogEncoding* encoding);

// The position of the first byte that decides the set: a byte of 0x80 or above, or an
// escape sequence of ISO-2022-JP that switches to Kanji or katakana. npos when none.
size_t firstTelltale(std::string_view text);

// Recognises the set of a window that begins at a telltale. `complete` tells that the
// window runs to the end of the log, so that a character cut at its end is invalid
// rather than continued. kAuto when the window decides nothing (no telltale in it).
LogEncoding recognizeEncoding(std::string_view window, bool complete);

}  // namespace kobs
