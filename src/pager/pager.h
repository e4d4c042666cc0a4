// The pager: shows one window of a screen file with its prompt and answers the key that the
// user pressed; every caller interprets the key itself. Two forms, chosen by the console: on
// a terminal that addresses its screen, a full-screen window (header lines, body rows, a
// scroll bar in column 80, the status right-aligned on line 1 in reversed red, the selected
// row of a list in reverse video, the prompt on line L + 1); otherwise pages printed line
// by line.
//
// Built on it: the article menu ("NOTES>> ", notesMenu), the text viewer (viewTextFile) with
// the formatter that turns any text file into a screen file (formatTextFile), and the list
// browser (pager/list_browser.h).
//
// Must stay true: the full-screen form remembers what it painted (top, selection, the rows
// on screen), so a move of fewer rows than the window holds scrolls the screen instead of
// repainting it; anything that painted over the screen sets the caller's redraw flag. The
// window holds as many rows as the page, whatever its height. Keys come back as the console
// decodes them, Page Down and Page Up as blank and Backspace, Home and End as 'g' and 'G'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "console/console.h"
#include "console/message_sink.h"
#include "pager/view_file.h"
#include "platform/env.h"

namespace kobs {

// What notesMenu answers when it cannot open its screen file: Escape, which leaves the
// article level (back to the board list) instead of moving on to an article it cannot show.
// "Can't open '%s' file." has been reported (to the kept messages when there are any, so
// the next page shows it; else on the prompt line).
inline constexpr int kKeyScreenFileLost = kKeyEscape;

// The help files in #usr, one for each prompt that offers '?'.
inline constexpr std::string_view kNotesHelpFile = "kobnotes.hlp";
inline constexpr std::string_view kViewerHelpFile = "kobprint.hlp";
inline constexpr std::string_view kIndexHelpFile = "kobindex.hlp";
inline constexpr std::string_view kBoardHelpFile = "kobboard.hlp";
inline constexpr std::string_view kResponseIndexHelpFile = "kobreidx.hlp";
inline constexpr std::string_view kUploadHelpFile = "kobuplst.hlp";
inline constexpr std::string_view kHelpPrompt = "HELP>> ";
inline constexpr std::string_view kNotesPrompt = "NOTES>> ";

// One per reader run, owned by whoever runs the reader, and handed to everything that shows
// a page. Keeps the full-screen pager's state between calls.
class Pager {
 public:
  Pager(Console& console, Env& env, const Config& config);

  Console& console() { return console_; }
  Env& env() { return env_; }
  const Config& config() const { return config_; }
  // The page height L now (it follows the terminal's size where #lin is not set).
  int32_t pageHeight() const { return console_.pageHeight(); }

  // Shows the window of the open screen `file` that starts at body line `top`, with the row
  // `cursor` of the window selected (-1: a page without selection), `headerLines` header
  // lines, and `prompt`; returns the key pressed (kKeyEndOfInput once input has ended).
  // With a selection, the first 20 bytes of the selected row are left in view.status; on a
  // page without one, a non-empty view.status is shown as its message. *redraw asks for
  // the whole screen to be painted; the full-screen form clears it once it has.
  // The full-screen form moves a selection below the window's last row up into it by
  // advancing top; the caller's top and cursor are not changed.
  int showPage(File& file, int32_t top, int32_t cursor, ViewFile& view, int headerLines,
               std::string_view prompt, bool* redraw);

  // The article menu on the view's screen file (4 header lines): pages through it and
  // returns the key that leaves it, for the command interpreter. kKeyScreenFileLost when
  // the screen file cannot be opened.
  int notesMenu(ViewFile& view);

  // Shows any text file (a help file, a profile) until the user leaves it; '?' shows the
  // viewer's own help unless the prompt begins with 'H'. A file that cannot be read shows
  // nothing. The viewer's screen file is deleted when it returns.
  void viewTextFile(const std::string& path, std::string_view prompt);

  // Messages that the lower layers (store, read marks, user file) report while the reader
  // owns the screen: give them this sink instead of the console's, and each page shows
  // what came in since the last one (on a full screen the last message stands on line 1
  // where the page has no status of its own; line by line each is printed on its own line
  // before the page). Null: none are kept.
  void keepMessages(KeptMessages* messages) { messages_ = messages; }

  // #usr + name: the path of a help file.
  std::string helpFilePath(std::string_view name) const;

 private:
  int showLineByLine(File& file, int32_t top, int32_t cursor, ViewFile& view, int headerLines,
                     std::string_view prompt);
  int showFullScreen(File& file, int32_t top, int32_t cursor, ViewFile& view, int headerLines,
                     std::string_view prompt, bool* redraw, const std::string& reported);
  int readPagerKey(bool shiftTranslation);
  void paintHeader(int headerLines);
  void paintRow(int32_t row, int headerLines);
  void clearRest();
  void fillRows(File& file, int32_t firstLine, int32_t firstRow, int32_t count, int headerLines);
  void paintScrollBar(int32_t top, int32_t cursor, int32_t rows, int32_t bodyLines, int headerLines);

  Console& console_;
  Env& env_;
  const Config& config_;
  KeptMessages* messages_ = nullptr;

  // Full-screen state, as painted last.
  int32_t previousTop_ = 0;
  int32_t previousCursor_ = 0;
  int32_t paintedHeight_ = 0;     // L of the last paint; another L means a repaint
  int paintedHeaderLines_ = 0;
  uint64_t bodyStart_ = 0;        // file position of body line 0
  std::vector<std::string> header_;  // the header lines as read, trimmed
  std::vector<std::string> rows_;    // the rows on screen, 79 bytes each
  std::string shownStatus_;       // the status text standing on line 1

  // Line-by-line state: the page whose text was printed last.
  std::string printedName_;
  uint32_t printedRevision_ = 0;
  int32_t printedTop_ = -1;
  int32_t printedLineCount_ = -1;
  std::vector<std::string> printedHeader_;
};

// Turns any text file into a screen file of 79-column lines, whose first two the viewer
// shows as its header (tabs expanded to columns of 8, control bytes dropped, a double-byte
// character never split at a line's end, a last line without line feed kept): creates it
// new under the first free
// "kobs%04d.tmp" in #tmp and fills view.name and view.lineCount. 1 on success, 0 when the
// source cannot be read or the screen file cannot be written (nothing is left behind).
int formatTextFile(Env& env, const Config& config, const std::string& path, ViewFile& view);

}  // namespace kobs
