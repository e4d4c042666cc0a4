// Decoding of Internet mail text for display: MIME encoded words ("=?ISO-2022-JP?B?...?=",
// base64) and 7-bit JIS stretches (ISO-2022-JP) to Shift-JIS. Text that is already
// Shift-JIS passes unchanged, and neither step makes a text longer.
#pragma once

#include <string>
#include <string_view>

namespace kobs {

// Replaces every encoded word "=?ISO-2022-JP?B?" ... "?=" (the start matched without regard
// to case) by the bytes its base64 text encodes. A word without its "?=" runs to the end of
// the text. The text ends at its first zero byte.
std::string decodeMimeWords(std::string_view text);

// Converts every JIS stretch (begun by ESC $ @ or ESC $ B, ended by ESC ( J or ESC ( B) to
// Shift-JIS and drops those escapes; other bytes and escapes are copied. A stretch that is
// not closed runs to the end of the text. The text ends at its first zero byte.
std::string jisToShiftJis(std::string_view text);

// One JIS X 0208 pair (both bytes 0x21 to 0x7E) as its two Shift-JIS bytes.
void jisPairToShiftJis(unsigned char j1, unsigned char j2, unsigned char* s1, unsigned char* s2);

// Decodes one group of up to four base64 characters (fewer at the end of a text) into
// out[0..2]; returns how many of the three bytes are valid (0 to 3).
int decodeBase64Group(std::string_view group, unsigned char out[3]);

// The value of a base64 character, 0 to 63; 64 for every other byte (the padding "=" too).
int base64Value(unsigned char c);

}  // namespace kobs
