// The console: screen operations, the keyboard and the line-input dialogues of the reader,
// the registration and the log import.
//
// Two behaviours, chosen by #trm: "pc98" addresses the screen (cursor, attributes, scroll
// of a band of lines) through the Terminal's full-screen operations; "dumb" degrades to
// line output (clearing prints a line end; cursor and attribute operations do nothing).
// A terminal that cannot address its screen always gets the dumb behaviour.
//
// Texts are Shift-JIS byte strings; every byte written goes through the process console
// (consoleWrite), every key comes from it. Keys are single bytes as on the PC-98: Enter 13,
// Backspace 8, Ctrl-U 21, Escape 27, cursor keys 8 (left), 12 (right), 11 (up), 10 (down).
//
// Must stay true: no operation waits once input has ended; each dialogue then takes its
// cancelling answer, and inputEnded() tells the caller so.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/env.h"
#include "platform/terminal.h"

namespace kobs {

// Key codes.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyCtrlU = 21;
inline constexpr int kKeyCtrlD = 4;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyLeft = 8;
inline constexpr int kKeyRight = 12;
inline constexpr int kKeyUp = 11;
inline constexpr int kKeyDown = 10;
// Keys of today's keyboards beyond the PC-98 codes; never a byte, so no dialogue types them.
// The pager and the list browser take them as a page forward, a page back, 'g' and 'G'.
inline constexpr int kKeyPageUp = 0x101;
inline constexpr int kKeyPageDown = 0x102;
inline constexpr int kKeyHome = 0x103;
inline constexpr int kKeyEnd = 0x104;
// readKey's answer once input has ended (or an interruption has been asked for).
inline constexpr int kKeyEndOfInput = Terminal::kEndOfInput;

// Attribute values: bits 0-3 colour (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 yellow, 7 white, 8-15 bright), bit 8 blink, bit 9 reverse, bit 10 underline.
inline constexpr uint16_t kAttrPlain = 0x0F;
inline constexpr uint16_t kAttrUnderlined = 0x40F;
inline constexpr uint16_t kAttrCursorRow = 0x20F;
inline constexpr uint16_t kAttrStatus = 0x204;

// The line editor's buffer: the most bytes allowed and the text (its initial content is
// shown and can be edited). The length typed is text.size().
struct EditBuffer {
  int32_t maximum = 0;
  std::string text;
};

// A password typed into readHidden. Its bytes are wiped when it is destroyed or wipe() is
// called; it cannot be copied, so no stray copy of the password is left behind.
class HiddenText {
 public:
  HiddenText();
  ~HiddenText();
  HiddenText(HiddenText&& other) noexcept;
  HiddenText& operator=(HiddenText&& other) noexcept;
  HiddenText(const HiddenText&) = delete;
  HiddenText& operator=(const HiddenText&) = delete;

  const std::string& text() const { return text_; }
  std::string_view view() const { return text_; }
  size_t size() const { return text_.size(); }
  // Overwrites the bytes with zeros and empties the text.
  void wipe();

  // For readHidden: the text grows in place, never reallocating (at most 40 bytes).
  void append(char c);
  void removeLast();

 private:
  std::string text_;
};

// Sets the process console's character set from #enc, for output before (or without) a
// Console: the entry calls it once the configuration is loaded.
void useTerminalCharset(const Config& config);

class Console {
 public:
  static constexpr int kHiddenMaximum = 40;

  // Takes #trm, #lin, #ksh and #enc from the config, the clock and the wildcard test from
  // the env. While a Console lives, a keyboard on standard input is in raw mode (no echo,
  // no line buffering); its settings come back when the last Console goes, and on every
  // signal that ends the process.
  Console(const Config& config, Env& env);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // True when the screen operations address the screen (pc98 on a capable terminal).
  bool fullScreen() const { return fullScreen_; }
  // The page height L: the stored #lin value; the prompt line is L + 1. Without #lin it
  // follows the terminal's size (its lines - 1), where the terminal tells it.
  int32_t pageHeight() const { return pageHeight_; }
  // Fits the page to the terminal after a change of its size (SIGWINCH): the page height
  // follows it where #lin is not set; a terminal shorter than the page gets the page height
  // clamped, one narrower than 80 columns the line-by-line form, each with a note on
  // standard error. True when the page must be painted afresh (any change of size of a
  // full screen, or a change of the page height or the form).
  bool followScreenSize();
  // pc98 and a page height of at most 18: the reader runs in the 20-line mode.
  bool smallScreen() const;

  // Screen operations. Lines and columns count from 1.
  void clearScreen();
  void clearLine();
  void moveCursor(int column, int line);
  void putText(std::string_view text);
  // 0 hides the cursor, 2 shows it.
  void setCursor(int shape);
  void setAttribute(uint16_t attribute);
  // setAttribute with underline added on the last row of a text window
  // (row == L - headerLines - 1).
  void setRowAttribute(int row, int headerLines, uint16_t attribute);
  // 20 or 25 text lines, then a cleared screen. On a terminal whose size cannot be set
  // only the screen is cleared; the page height stays what #lin says.
  void setLineMode(int lines);
  // Moves the lines top..bottom (inclusive) up by count lines (down when count is
  // negative); the lines freed at the other edge are blank.
  void scrollLines(int top, int bottom, int count);

  // The keyboard.
  int readKey();
  // readKey with or without the #ksh translation of Escape sequences (the line-by-line
  // pager reads its keys without it); today's cursor and page keys are decoded either way.
  int readKey(bool shiftTranslation);
  // Reads and drops one key already waiting, as a whole (all bytes of its sequence); only
  // from a keyboard, since every byte of a script or pipe is a key meant for a prompt.
  void dropTypeAhead();
  bool keyWaiting();
  // True once input has ended (a closed pipe, a hung-up terminal) or an interruption
  // (SIGINT, SIGTERM, SIGHUP) has been asked for.
  bool inputEnded() const;
  // True once an interruption (Ctrl-C, SIGTERM, SIGHUP) has been asked for. It cancels the
  // dialogue it came in: the caller takes nothing of the answer and asks nothing more.
  // The end of input alone is no interruption; its dialogues keep their cancelling answers.
  bool interrupted() const;

  // Line editor with Shift-JIS rules: Enter ends, Backspace takes off one character (both
  // bytes of a double-byte one), Ctrl-U empties, printable bytes are added up to maximum.
  // Returns buffer.text.
  const std::string& editLine(EditBuffer& buffer);
  // Bottom-line prompt: edits text in place, at most 79 - prompt length bytes of input.
  void promptLine(std::string& text, std::string_view prompt);
  // "question (y/n) : "; 1 for y/Y, 0 for n/N (and at end of input).
  int askYesNo(std::string_view question);
  // "prompt (a/o/q) :"; the 1-based index of the letter chosen (the last at end of input).
  int askChoice(std::string_view prompt, std::string_view letters);
  // Password entry without echo, at most 40 bytes. Wipe the answer once it is used.
  HiddenText readHidden(std::string_view prompt);
  // Shows the time on the prompt line until a key is waiting; the key stays unread.
  // Returns non-zero (0 only when input has ended).
  int waitKeyWithClock();
  // 1 when at least one ordinary file matches the DOS path (wildcards allowed), else 0.
  int fileExists(const std::string& path);

  // Another program, or text printed unpaged, gets the terminal as a shell would leave it:
  // the cursor shown, 25 lines under the small-screen rule, the keyboard in its normal
  // mode, plain attributes. takeBackTerminal returns to raw mode, the reader's line mode
  // and a hidden cursor; the caller then paints its screen afresh. Calls pair up (see
  // TerminalHandOver).
  void handOverTerminal();
  void takeBackTerminal();
  // takeBackTerminal in two steps, for a "press any key" read between them: the keyboard
  // in raw mode first, the line mode and cursor afterwards.
  void takeBackKeyboard();
  void takeBackScreen();
  // Runs the command through the shell with the terminal handed over, and waits. Its exit
  // status; -1 when it could not be started (the shell answers 127 for a missing program).
  int runProgram(const std::string& command);

 private:
  int nextByte();
  int decodeEscapeSequence(int second);
  void fitScreen();
  bool byteWaitingWithin(int timeoutMs);
  void write(std::string_view text);

  Env& env_;
  Terminal& terminal_;
  bool fullScreen_ = false;
  bool canBeFullScreen_ = false;  // pc98 on a terminal that addresses its screen
  bool pageHeightSet_ = false;    // #lin given
  int32_t configuredHeight_ = 23;
  bool translateKeys_ = false;
  bool smallScreenKind_ = false;
  int32_t pageHeight_ = 23;
  bool lastWasCarriageReturn_ = false;
  std::deque<int> pending_;
  std::string lastScreenNote_;
};

// Holds the terminal handed over for as long as it lives.
class TerminalHandOver {
 public:
  explicit TerminalHandOver(Console& console) : console_(console) { console_.handOverTerminal(); }
  ~TerminalHandOver() { console_.takeBackTerminal(); }
  TerminalHandOver(const TerminalHandOver&) = delete;
  TerminalHandOver& operator=(const TerminalHandOver&) = delete;

 private:
  Console& console_;
};

}  // namespace kobs
