// The screen file and the print of an article. Both read the text through ArticleText, so
// neither sees a byte beyond the article, and both decode it line by line.
#include "browse/article_display.h"

#include <algorithm>

#include "browse/article_header.h"
#include "browse/article_text.h"
#include "browse/screen_layout.h"
#include "pager/screen_file.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// A header line of a screen file keeps at most 97 bytes (a long mail subject, a 40-character
// sender with its handle are longer); the cut here keeps double-byte characters whole.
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
  ScreenFileWriter out(store.env(), store.config());
  if (!out.replace(view)) return 0;
  for (std::string& line : articleHeaderLines(store, false)) {
    cutHeaderLine(line);
    out.addHeaderLine(line);
  }
  std::string body;
  // Room for the text with its padding, so the body is rarely copied while it grows.
  body.reserve(static_cast<size_t>(std::clamp<int64_t>(store.currentNote.size, 0, int64_t{1} << 30) * 3 / 2) + 1024);
  ScreenLayout layout(&body);
  // A mail's first line is its sender line, which the header has already said.
  if (store.isMailboxBoard() && store.currentNote.response != 0) layout.skipFirstLine();
  ArticleText text(store, store.currentNote);
  std::string line;
  while (text.nextLine(&line)) layout.add(decodeArticleLine(line));
  layout.finish();
  out.addLines(body, layout.lines());
  return out.finish(view) ? 1 : 0;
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
