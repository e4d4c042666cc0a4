// The screen file and the print of an article. Both read the text through ArticleText, so
// neither sees a byte beyond the article, and both decode it line by line.
#include "browse/article_display.h"

#include <algorithm>

#include "browse/article_header.h"
#include "browse/article_text.h"
#include "browse/screen_layout.h"
#include "browse/written_file.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// The pager reads a header line of the screen file as at most 97 bytes and its line end;
// a longer one (a long mail subject, a 40-character sender with its handle) would shift
// every body line.
constexpr size_t kHeaderLineLimit = 97;

void cutHeaderLine(std::string& line) {
  if (line.size() <= kHeaderLineLimit) return;
  size_t cut = kHeaderLineLimit;
  if (sjisByteType(line, static_cast<long>(cut) - 1) == kSjisLead) --cut;
  line.resize(cut);
}

// The text of a line for the console: dropped control bytes left out, and every line end
// (CR LF, a CR alone, an LF alone) given as the console's "\n".
void appendPrintable(std::string_view text, bool* afterCarriageReturn, std::string* out) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool afterCr = *afterCarriageReturn;
    *afterCarriageReturn = c == '\r';
    if (c == '\r' || (c == '\n' && !afterCr)) {
      *out += '\n';
    } else if (c != '\n' && !isDroppedControl(c)) {
      *out += ch;
    }
  }
}

}  // namespace

int showArticle(NoteStore& store, ViewFile& view) {
  // The file comes first: when it cannot be made, nothing else changes (not even a raised
  // response count).
  FileReplacement file(store.env(), store.config().tempDir + view.name);
  if (!file.create()) return 0;
  std::string screen;
  // Room for the text with its padding, so the screen is rarely copied while it grows.
  screen.reserve(static_cast<size_t>(std::clamp<int64_t>(store.currentNote.size, 0, int64_t{1} << 30) * 3 / 2) + 1024);
  for (std::string& line : articleHeaderLines(store, false)) {
    cutHeaderLine(line);
    screen += line;
    screen += "\r\n";
  }
  ScreenLayout layout(&screen);
  // A mail's first line is its sender line, which the header has already said.
  if (store.isMailboxBoard() && store.currentNote.response != 0) layout.skipFirstLine();
  ArticleText text(store, store.currentNote);
  std::string line;
  while (text.nextLine(&line)) layout.add(decodeArticleLine(line));
  layout.finish();

  if (!file.commit(screen, false)) return 0;
  view.lineCount = kArticleHeaderLines + layout.lines();
  return 1;
}

void printArticle(NoteStore& store) {
  std::string out = "\n\n";
  bool afterCarriageReturn = false;
  for (const std::string& line : articleHeaderLines(store, false)) {
    appendPrintable(line, &afterCarriageReturn, &out);
    out += '\n';
  }
  ArticleText text(store, store.currentNote);
  std::string line;
  bool lineEnded = true;
  while (text.nextLine(&line)) {
    appendPrintable(decodeArticleLine(line), &afterCarriageReturn, &out);
    if (!out.empty()) lineEnded = out.back() == '\n';
    // Printed in pieces, so that a long article shows as it goes.
    if (out.size() >= 64 * 1024) {
      consoleWrite(out);
      out.clear();
    }
  }
  // A last line without its line end is ended before the closing empty line.
  if (!lineEnded) out += '\n';
  out += '\n';
  consoleWrite(out);
}

}  // namespace kobs
