// Shift-JIS (code page 932) text helpers: classifying bytes, trimming lines, padding fields.
// A character is one byte, or a lead byte (0x81-0x9F, 0xE0-0xFC) followed by a trail byte
// (0x40-0x7E, 0x80-0xFC). Texts are byte strings; a zero byte ends a text, as it did in the
// C strings these helpers were made for.
#pragma once

#include <string>
#include <string_view>

namespace kobs {

constexpr bool isSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool isSjisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// True when every byte is printable ASCII (0x20 to 0x7F): no zero byte, no control byte,
// no part of a double-byte character. Eight bytes at a time, for the passes over whole
// record files and lists that test every field.
bool isPrintableAscii(std::string_view text);

enum SjisByteType { kSjisIllegal = -1, kSjisSingle = 0, kSjisLead = 1, kSjisTrail = 2 };

// The type of the byte at position p, found by scanning from the start of the text.
// kSjisIllegal for a byte that follows a lead byte but is no trail byte, and for a
// position at or beyond the end of the text (a zero byte ends it) or below 0.
int sjisByteType(std::string_view text, long p);

// Removes trailing blanks and control bytes, and a lead byte left without its trail byte;
// then turns every remaining control byte but TAB into '_'. The text ends at its first zero
// byte. Returns the new length.
size_t trimLine(std::string& text);
// The trimmed copy of a text.
std::string trimmed(std::string_view text);
// The same into *out, whose buffer is kept (for parsers that fill the same fields line
// after line). The text must not lie in *out.
void assignTrimmed(std::string* out, std::string_view text);
// The part of the text that trimLine keeps, its control bytes not yet replaced: the same
// as trimLine for a text that holds none (printable ASCII, say).
std::string_view trimmedView(std::string_view text);
// The trimmed text as a view into the text, when trimming only cuts its end, as it does for
// most lines of a log; false, and *out untouched, when a control byte or a zero byte stands
// before the trimmed end (then trimLine and friends are needed).
bool trimmedAsView(std::string_view text, std::string_view* out);
// The trimmed copy as assignTrimmed makes it, but with the control byte `keep` left as it
// stands (ESC, say, that a JIS-coded text needs).
void assignTrimmedKeeping(std::string* out, std::string_view text, char keep);

// Fills the text with `fill` up to `width` bytes, or cuts it to `width` bytes (without
// regard to double-byte characters).
void padToWidth(std::string& text, char fill, size_t width);

// The text cut to at most `width` bytes, as a printf "%.*s" cut would give it.
inline std::string_view cutToWidth(std::string_view text, size_t width) {
  return text.substr(0, width < text.size() ? width : text.size());
}

// The text cut to at most `width` bytes without splitting a double-byte character: a lead
// byte whose trail byte the cut would leave out goes too. For texts that go on in other
// texts (a handle in a mail's greeting), where a lone lead byte would swallow the next one.
std::string_view cutToCharacters(std::string_view text, size_t width);

// The text cut to `width` bytes, then trimmed: the form a record field gives back once the
// text is written into it and read again (a cut inside a double-byte character or just
// before blanks is trimmed away). For a text trimmed already, cutTrimmed
// (import/trim_again.h) gives the same faster.
inline std::string cutAndTrim(std::string_view text, size_t width) { return trimmed(cutToWidth(text, width)); }

// True when the text has the form "yy/mm/dd" (digits are not range-checked).
bool isDateText(std::string_view text);

// True when the text is a date the expiry can take: "00/00/00" (expire nothing), or the
// form "yy/mm/dd" with a month of 01 to 12 and a day of 01 to 31.
bool isExpiryDate(std::string_view text);

}  // namespace kobs
