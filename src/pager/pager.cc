// The pager, the article menu, the text viewer and the text formatter (see pager.h).
//
// Must stay true: every row goes to the screen trimmed (no control byte of a stored text
// reaches the terminal) and cut on a character boundary (a lead byte is never sent without
// its trail byte); rows_ holds exactly what stands on the screen's body rows.
#include "pager/pager.h"

#include <algorithm>
#include <cerrno>

#include "pager/screen_file.h"
#include "platform/terminal.h"
#include "text/sjis.h"

namespace kobs {

namespace {

constexpr int kScreenColumns = 80;
constexpr int kScrollBarColumn = 80;
// A screen file's header line is read as the old line reads did: at most 98 bytes.
constexpr size_t kHeaderReadBytes = 98;
constexpr size_t kStatusBytes = 39;
constexpr size_t kSelectionStatusBytes = 20;
const char kThumb[] = "\xDB";
const char kBar[] = "|";
const char kSelectionMark[] = "---->";
const char kNoUnreadArticle[] = "no unread article";

// The text cut to `width` bytes on a character boundary and padded with blanks to it. A tab
// (the one control byte trimming leaves) would move the cursor off the layout: a blank.
std::string fitToColumns(std::string text, size_t width) {
  for (char& c : text) {
    if (c == '\t') c = ' ';
  }
  if (text.size() > width) {
    text.resize(width);
    if (sjisByteType(text, static_cast<long>(width) - 1) == kSjisLead) text.back() = ' ';
  }
  padToWidth(text, ' ', width);
  return text;
}

// A message for the screen: control bytes shown as '_', cut to its width on a character
// boundary.
std::string screenMessage(std::string_view text, size_t width) {
  std::string s(cutToWidth(text, width));
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '_';
  }
  while (!s.empty() && sjisByteType(s, static_cast<long>(s.size()) - 1) == kSjisLead) s.pop_back();
  return s;
}

// Reads the header lines from the start of the file; *bodyStart is the position after them.
std::vector<std::string> readHeaderLines(File& file, int count, uint64_t* bodyStart) {
  std::vector<std::string> lines;
  std::string chunk(static_cast<size_t>(count) * (kHeaderReadBytes + 1), '\0');
  size_t got = 0;
  if (!file.readAt(0, chunk.data(), chunk.size(), &got)) got = 0;
  chunk.resize(got);
  size_t at = 0;
  for (int i = 0; i < count && at < chunk.size(); ++i) {
    size_t end = chunk.find('\n', at);
    size_t limit = std::min(chunk.size(), at + kHeaderReadBytes);
    size_t next = end != std::string::npos && end < limit ? end + 1 : limit;
    lines.push_back(trimmed(std::string_view(chunk).substr(at, next - at)));
    at = next;
  }
  *bodyStart = at;
  return lines;
}

// Reads body lines first..first+count-1: each line's 79 bytes as stored (shorter at a cut
// end of file); stops at the end of the file.
std::vector<std::string> readBodyLines(File& file, uint64_t bodyStart, int32_t first, int32_t count) {
  std::vector<std::string> lines;
  if (count <= 0 || first < 0) return lines;
  std::string chunk(static_cast<size_t>(count) * kBodyLineLength, '\0');
  size_t got = 0;
  if (!file.readAt(bodyStart + static_cast<uint64_t>(first) * kBodyLineLength, chunk.data(), chunk.size(), &got)) {
    got = 0;
  }
  for (size_t at = 0; at < got; at += kBodyLineLength) {
    std::string_view line = std::string_view(chunk).substr(at, std::min<size_t>(kBodyLineBytes, got - at));
    size_t end = line.find_first_of("\r\n");
    lines.emplace_back(line.substr(0, end));
  }
  return lines;
}

// Page Down and Page Up are a page forward and back, Home and End the first and last page.
int pagerKey(int key) {
  switch (key) {
    case kKeyPageDown: return ' ';
    case kKeyPageUp: return kKeyBackspace;
    case kKeyHome: return 'g';
    case kKeyEnd: return 'G';
    default: return key;
  }
}

// The key as the prompt echoes it: itself, or ^ and the key + 64 for a control key. A lead
// byte alone (the first half of a typed double-byte character) is not echoed.
std::string echoOf(int key) {
  if (key < 0 || key > 255) return std::string();
  if (key < 32) return std::string{'^', static_cast<char>(key + 64)};
  if (key == 0x7F || isSjisLeadByte(static_cast<unsigned char>(key))) return std::string();
  return std::string(1, static_cast<char>(key));
}

// A page back is L + 5 lines, where a page forward is L - 5: the step the reader's users
// have always had.
int32_t pageBackFrom(int32_t top, int32_t height) { return std::max<int32_t>(0, top - (height + 5)); }
// The top of the last page of a text of lineCount lines (header lines included).
int32_t lastPageTop(int32_t lineCount, int32_t height) { return std::max<int32_t>(0, lineCount - height); }

}  // namespace

Pager::Pager(Console& console, Env& env, const Config& config) : console_(console), env_(env), config_(config) {}

std::string Pager::helpFilePath(std::string_view name) const { return config_.userDir + std::string(name); }

int Pager::showPage(File& file, int32_t top, int32_t cursor, ViewFile& view, int headerLines,
                    std::string_view prompt, bool* redraw) {
  if (console_.followScreenSize()) *redraw = true;
  std::vector<std::string> reported;
  if (messages_ != nullptr && !messages_->empty()) reported = messages_->take();
  if (console_.fullScreen()) {
    return showFullScreen(file, top, cursor, view, headerLines, prompt, redraw,
                          reported.empty() ? std::string() : reported.back());
  }
  // Printed as they would have been, each on its line, before the page.
  for (const std::string& message : reported) console_.putText(screenMessage(message, message.size()) + "\n");
  return showLineByLine(file, top, cursor, view, headerLines, prompt);
}

int Pager::readPagerKey(bool shiftTranslation) {
  int key = pagerKey(console_.readKey(shiftTranslation));
  if (key == kKeyEndOfInput) return key;
  console_.putText(echoOf(key));
  return key;
}

int Pager::showLineByLine(File& file, int32_t top, int32_t cursor, ViewFile& view, int headerLines,
                          std::string_view prompt) {
  const int32_t rows = pageHeight() - headerLines;
  const int32_t bodyLines = view.lineCount - headerLines;
  uint64_t bodyStart = 0;
  std::vector<std::string> header = readHeaderLines(file, headerLines, &bodyStart);
  // A message about the page printed last is printed alone, without the page again; any
  // other page is printed whole before its message. The page is known by its file's name
  // and write, and by its header lines too (for a file written anew by other means).
  bool messageOnly = !view.status.empty() && cursor == -1 && printedName_ == view.name &&
                     printedRevision_ == view.revision && printedTop_ == top && printedHeader_ == header &&
                     printedLineCount_ == view.lineCount;
  int32_t shown = bodyLines;
  if (!messageOnly) {
    console_.putText("\n");
    if (top == 0 || cursor != -1) {
      for (const std::string& line : header) {
        console_.putText(line);
        console_.putText("\n");
      }
    }
    shown = top;
    std::vector<std::string> body = readBodyLines(file, bodyStart, top, rows);
    for (int32_t i = 0; i < rows; ++i) {
      if (i >= static_cast<int32_t>(body.size())) {
        console_.putText("\n");
        continue;
      }
      std::string& line = body[static_cast<size_t>(i)];
      if (i == cursor) {
        view.status = std::string(cutToWidth(line, kSelectionStatusBytes));
        line.resize(std::max(line.size(), sizeof kSelectionMark - 1), ' ');
        line.replace(0, sizeof kSelectionMark - 1, kSelectionMark);
      }
      ++shown;
      trimLine(line);
      console_.putText(line);
      console_.putText("\n");
    }
    if (cursor == -1) {
      printedName_ = view.name;
      printedRevision_ = view.revision;
      printedTop_ = top;
      printedLineCount_ = view.lineCount;
      printedHeader_ = std::move(header);
    }
  }
  if (shown != bodyLines) console_.putText(formatText("-- more %d/%d ", shown, bodyLines));
  if (cursor == -1 && !view.status.empty()) {
    console_.putText("[ " + screenMessage(view.status, kStatusBytes) + " ] ");
  }
  if (shown != bodyLines) console_.putText("-- ");
  console_.putText(prompt);
  int key = readPagerKey(false);
  console_.putText("\n");
  return key;
}

void Pager::paintRow(int32_t row, int headerLines) {
  console_.moveCursor(1, headerLines + row + 1);
  console_.setRowAttribute(row, headerLines, kAttrPlain);
  console_.putText(rows_[static_cast<size_t>(row)]);
  clearRest();
}

void Pager::clearRest() {
  // Whatever stood behind the row's text goes (the scroll bar is drawn afresh afterwards).
  console_.setAttribute(kAttrPlain);
  console_.clearLine();
}

void Pager::fillRows(File& file, int32_t firstLine, int32_t firstRow, int32_t count, int headerLines) {
  std::vector<std::string> lines = readBodyLines(file, bodyStart_, firstLine, count);
  for (int32_t i = 0; i < count; ++i) {
    std::string row = i < static_cast<int32_t>(lines.size()) ? std::move(lines[static_cast<size_t>(i)]) : "~";
    trimLine(row);
    rows_[static_cast<size_t>(firstRow + i)] = fitToColumns(std::move(row), kBodyLineBytes);
    paintRow(firstRow + i, headerLines);
  }
}

void Pager::paintHeader(int headerLines) {
  console_.moveCursor(1, 1);
  for (int i = 0; i < static_cast<int>(header_.size()); ++i) {
    console_.moveCursor(1, i + 1);
    console_.setAttribute(i == headerLines - 1 ? kAttrUnderlined : kAttrPlain);
    console_.putText(fitToColumns(header_[static_cast<size_t>(i)], kScreenColumns));
  }
  shownStatus_.clear();
}

void Pager::paintScrollBar(int32_t top, int32_t cursor, int32_t rows, int32_t bodyLines, int headerLines) {
  int64_t first = 0, last = rows - 1;
  if (bodyLines > 0) {
    if (cursor == -1) {
      first = int64_t{rows} * top / bodyLines;
      int64_t lastShown = int64_t{top} + rows - 1;
      last = lastShown > bodyLines - 1 ? first + rows - 1 : int64_t{rows} * lastShown / bodyLines;
    } else {
      first = last = int64_t{rows} * (int64_t{top} + cursor) / bodyLines;
    }
  }
  for (int32_t i = 0; i < rows; ++i) {
    console_.setRowAttribute(static_cast<int>(first), headerLines, kAttrPlain);
    console_.moveCursor(kScrollBarColumn, headerLines + i + 1);
    console_.putText(i >= first && i <= last ? kThumb : kBar);
  }
}

int Pager::showFullScreen(File& file, int32_t top, int32_t cursor, ViewFile& view, int headerLines,
                          std::string_view prompt, bool* redraw, const std::string& reported) {
  const int32_t height = pageHeight();
  const int32_t rows = std::max<int32_t>(1, height - headerLines);
  const int32_t bodyLines = view.lineCount - headerLines;
  // The selection stays on screen.
  if (cursor > 0) {
    while (cursor > rows - 1) {
      --cursor;
      ++top;
    }
  }
  if (height != paintedHeight_ || headerLines != paintedHeaderLines_) *redraw = true;

  if (*redraw) {
    console_.setAttribute(kAttrPlain);
    console_.clearScreen();
    header_ = readHeaderLines(file, headerLines, &bodyStart_);
    paintHeader(headerLines);
    rows_.assign(static_cast<size_t>(rows), std::string(kBodyLineBytes, ' '));
    paintedHeight_ = height;
    paintedHeaderLines_ = headerLines;
  }
  const int32_t moved = top > previousTop_ ? top - previousTop_ : previousTop_ - top;

  // The row selected before is shown plainly again.
  if (!*redraw && previousCursor_ >= 0 && previousCursor_ < rows) paintRow(previousCursor_, headerLines);

  if (*redraw || moved >= rows) {
    fillRows(file, top, 0, rows, headerLines);
    *redraw = false;
  } else if (top > previousTop_) {
    std::rotate(rows_.begin(), rows_.begin() + moved, rows_.end());
    console_.scrollLines(headerLines + 1, height, moved);
    // The former last row is underlined no more.
    paintRow(rows - moved - 1, headerLines);
    fillRows(file, previousTop_ + rows, rows - moved, moved, headerLines);
  } else if (top < previousTop_) {
    std::rotate(rows_.rbegin(), rows_.rbegin() + moved, rows_.rend());
    console_.scrollLines(headerLines + 1, height, -moved);
    // The new last row is underlined.
    paintRow(rows - 1, headerLines);
    fillRows(file, top, 0, moved, headerLines);
  }
  paintScrollBar(top, cursor, rows, bodyLines, headerLines);

  // Line 1 shows the page's status, or else what a lower layer reported meanwhile.
  std::string message = screenMessage(cursor == -1 ? view.status : std::string(), kStatusBytes);
  if (message.empty()) message = screenMessage(reported, kStatusBytes);
  if (message != shownStatus_ && !shownStatus_.empty() && !header_.empty()) {
    // A shorter message or none: line 1 first stands as it was written.
    console_.moveCursor(1, 1);
    console_.setAttribute(headerLines == 1 ? kAttrUnderlined : kAttrPlain);
    console_.putText(fitToColumns(header_[0], kScreenColumns));
  }
  if (!message.empty()) {
    console_.moveCursor(kScreenColumns - static_cast<int>(message.size()), 1);
    console_.setAttribute(kAttrStatus);
    console_.putText(message);
  }
  shownStatus_ = message;
  if (cursor != -1) {
    console_.moveCursor(1, headerLines + cursor + 1);
    console_.setRowAttribute(cursor, headerLines, kAttrCursorRow);
    console_.putText(rows_[static_cast<size_t>(cursor)]);
    // A selection past the end of the list selects nothing.
    bool pastEnd = int64_t{top} + cursor >= bodyLines;
    view.status = pastEnd ? std::string() : rows_[static_cast<size_t>(cursor)].substr(0, kSelectionStatusBytes);
  }

  console_.moveCursor(1, height + 1);
  console_.setAttribute(kAttrPlain);
  console_.clearLine();
  console_.putText(prompt);
  console_.putText("       ");
  console_.dropTypeAhead();
  if (config_.showClock) console_.waitKeyWithClock();
  console_.moveCursor(static_cast<int>(prompt.size()) + 1, height + 1);
  int key = readPagerKey(true);

  previousTop_ = top;
  previousCursor_ = cursor;
  return key;
}

// ---- The article menu -----------------------------------------------------------------

int Pager::notesMenu(ViewFile& view) {
  std::unique_ptr<File> file;
  std::string path = screenFilePath(config_, view.name);
  if (!env_.openFile(path, OpenMode::kRead, &file)) {
    std::string message = formatText("Can't open '%s' file.\n", path.c_str());
    if (messages_ != nullptr) {
      messages_->report(message);  // shown with the next page, the board list's
    } else {
      console_.moveCursor(1, pageHeight() + 1);
      console_.setAttribute(kAttrPlain);
      console_.clearLine();
      console_.putText(message);
    }
    return kKeyScreenFileLost;
  }
  int32_t top = 0;
  bool redraw = true;
  int result = 0;
  for (bool leave = false; !leave;) {
    int key = showPage(*file, top, -1, view, kArticleHeaderLines, kNotesPrompt, &redraw);
    const int32_t height = pageHeight();
    switch (key) {
      case kKeyEndOfInput:
        // Nothing more will be typed: the reader ends.
        result = kKeyCtrlD;
        leave = true;
        break;
      case 'j': case kKeyDown:
        if (top < view.lineCount - 5) ++top;
        break;
      case 'k': case kKeyUp:
        if (top > 0) --top;
        break;
      case 'l': case ' ': case kKeyRight:
        if (view.status == kNoUnreadArticle || top + height >= view.lineCount) {
          result = key;
          leave = true;
        } else {
          top += height - 5;
        }
        break;
      case kKeyBackspace:
        if (top > 0) {
          top = pageBackFrom(top, height);
        } else {
          result = key;
          leave = true;
        }
        break;
      case 'g':
        top = 0;
        break;
      case 'G':
        top = lastPageTop(view.lineCount, height);
        break;
      case '?':
        viewTextFile(helpFilePath(kNotesHelpFile), kHelpPrompt);
        redraw = true;
        break;
      case '\\':
        result = kKeyEscape;
        leave = true;
        break;
      case kKeyCtrlD: case kKeyEscape: case '!': case '*': case '.': case ';': case '=': case '@':
      case 'C': case 'D': case 'J': case 'L': case 'M': case 'N': case 'P': case 'Q': case 'R':
      case 'S': case 'U': case 'W': case 'Z': case '[': case ']': case 'b': case 'e': case 'i':
      case 'm': case 'n': case 'p': case 'q': case 'r': case 's': case 'w': case 'x': case 'z':
      case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        result = key;
        leave = true;
        break;
      default:
        break;  // Enter and every other key: nothing
    }
  }
  console_.setAttribute(kAttrPlain);
  return result;
}

// ---- The text viewer ------------------------------------------------------------------

void Pager::viewTextFile(const std::string& path, std::string_view prompt) {
  ViewFile view;
  if (!formatTextFile(env_, config_, path, view)) return;
  std::unique_ptr<File> file;
  if (env_.openFile(screenFilePath(config_, view.name), OpenMode::kRead, &file)) {
    int32_t top = 0;
    bool redraw = true;
    for (bool leave = false; !leave;) {
      int key = showPage(*file, top, -1, view, kListHeaderLines, prompt, &redraw);
      const int32_t height = pageHeight();
      switch (key) {
        case 'j': case kKeyDown:
          if (top + 1 < view.lineCount - 2) ++top;
          break;
        case 'k': case kKeyUp:
          if (top > 0) --top;
          break;
        case 'l': case ' ': case kKeyRight:
          if (top + height < view.lineCount) top += height - 5;
          break;
        case kKeyBackspace:
          if (top > 0) top = pageBackFrom(top, height);
          break;
        case 'g':
          top = 0;
          break;
        case 'G':
          top = lastPageTop(view.lineCount, height);
          break;
        case '?':
          // Not inside a help window: its prompt begins with 'H'.
          if (prompt.empty() || prompt[0] != 'H') {
            viewTextFile(helpFilePath(kViewerHelpFile), kHelpPrompt);
            redraw = true;
          }
          break;
        case kKeyEndOfInput: case kKeyCtrlD: case kKeyEnter: case kKeyEscape: case 'Q': case '\\':
        case 'q': case 'z':
          leave = true;
          break;
        default:
          break;
      }
    }
    file.reset();
    console_.setAttribute(kAttrPlain);
  }
  removeScreenFile(env_, config_, view);
}

// ---- The text formatter ---------------------------------------------------------------

namespace {

// Lays a text out in lines of 79 columns, as the text viewer shows it.
class TextLayout {
 public:
  explicit TextLayout(ScreenFileWriter& out) : out_(out) {}

  void add(std::string_view bytes) {
    for (char ch : bytes) {
      unsigned char b = static_cast<unsigned char>(ch);
      if (b >= 0x20) {
        line_.push_back(ch);
      } else if (b == '\t') {
        size_t stop = std::min<size_t>((line_.size() / 8 + 1) * 8, kBodyLineBytes);
        line_.resize(stop, ' ');
      } else if (b == '\n') {
        endLine();
        continue;
      } else {
        continue;  // carriage return and every other control byte
      }
      if (line_.size() >= static_cast<size_t>(kBodyLineBytes)) endFullLine();
    }
  }

  // The last line, when the text does not end in a line feed.
  void finish() {
    if (!line_.empty()) endLine();
  }

 private:
  void endFullLine() {
    // A double-byte character whose lead byte falls in the last column moves to the next line.
    std::string carried;
    if (sjisByteType(line_, kBodyLineBytes - 1) == kSjisLead) {
      carried = line_.substr(kBodyLineBytes - 1);
      line_.resize(kBodyLineBytes - 1);
    }
    endLine();
    line_ = std::move(carried);
  }

  void endLine() {
    line_.resize(kBodyLineBytes, ' ');
    out_.addBodyLine(line_);
    line_.clear();
  }

  ScreenFileWriter& out_;
  std::string line_;
};

}  // namespace

int formatTextFile(Env& env, const Config& config, const std::string& path, ViewFile& view) {
  constexpr size_t kReadPiece = 64 * 1024;
  std::unique_ptr<File> source;
  if (!env.openFile(path, OpenMode::kRead, &source)) return 0;
  ScreenFileWriter out(env, config);
  if (!out.create(kReaderScreenFile)) return 0;
  TextLayout layout(out);
  std::string piece(kReadPiece, '\0');
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    if (!source->readAt(offset, piece.data(), piece.size(), &got)) return 0;
    if (got == 0) break;
    layout.add(std::string_view(piece).substr(0, got));
    offset += got;
  }
  layout.finish();
  return out.finish(view) ? 1 : 0;
}

}  // namespace kobs
