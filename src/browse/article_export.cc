// Saving, quoting and signing articles. Every file is built whole in memory (one article,
// or one basenote with its responses) and then written in one step, so a failure never
// leaves half of it behind.
#include "browse/article_export.h"

#include "browse/article_header.h"
#include "browse/article_text.h"
#include "browse/written_file.h"
#include "platform/terminal.h"
#include "store/note_store.h"
#include "store/template.h"
#include "text/sjis.h"

namespace kobs {

namespace {

const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isUpperKey(int key) { return key >= 'A' && key <= 'Z'; }

// The article's stored text, at most its size in bytes.
std::string storedText(NoteStore& store) {
  ArticleText text(store, store.currentNote);
  std::string all;
  std::string piece;
  while (text.nextBytes(64 * 1024, &piece)) all += piece;
  return all;
}

// The quoted article: the citation above the text when #top is set, below it otherwise,
// and the prefix at the start of every line of the text.
void appendQuoted(NoteStore& store, const std::string& citationTemplate, const std::string& prefixTemplate,
                  std::string* out) {
  std::string citation;
  std::string prefix;
  expandTemplate(&citation, citationTemplate, false, store);
  expandTemplate(&prefix, prefixTemplate, true, store);
  bool top = store.config().attributionFirst;
  if (top) *out += citation;
  *out += prefix;
  std::string text = storedText(store);
  for (size_t i = 0; i < text.size(); ++i) {
    *out += text[i];
    if (text[i] == '\n' && i + 1 < text.size()) *out += prefix;
  }
  if (!top) *out += citation;
}

// The current time in the C library's asctime layout ("Sun Dec  5 09:03:07 2026").
std::string asctimeText(Env& env) {
  LocalTime t = env.localTime();
  return formatText("%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDayNames[(t.weekday % 7 + 7) % 7],
                    kMonthNames[((t.month - 1) % 12 + 12) % 12], t.day, t.hour, t.minute, t.second, t.year);
}

}  // namespace

void writeArticleText(NoteStore& store, std::string* out, bool quote) {
  if (quote) {
    const Config& config = store.config();
    appendQuoted(store, config.quoting[store.isMailboxBoard() ? 4 : 2], config.quoting[0], out);
  } else {
    writeArticleHeader(store, out, true);
    *out += storedText(store);
  }
  *out += "\r\n";
}

int saveArticle(NoteStore& store, const std::string& path, int key, bool quote, bool append) {
  std::string contents;
  if (!isUpperKey(key)) {
    writeArticleText(store, &contents, quote);
  } else {
    // The whole basenote: from its own record through the responses that follow it in the
    // note file. The current article is put back afterwards, wherever it lay.
    NoteRecord saved = store.currentNote;
    int32_t savedCursor = store.noteCursor;
    int32_t savedBasenoteCursor = store.basenoteCursor;
    int32_t basenote = saved.basenote;
    store.findArticle(basenote, 0);
    for (;;) {
      writeArticleText(store, &contents, quote);
      int32_t next = store.noteCursor + 1;
      if (next >= store.noteRecordCount() || !store.readNoteRecord(next)) break;
      store.noteCursor = next;
      if (store.currentNote.basenote != basenote) break;
    }
    store.noteCursor = savedCursor;
    store.basenoteCursor = savedBasenoteCursor;
    store.currentNote = saved;
  }
  Env& env = store.env();
  Status st = append ? appendToFile(env, path, contents, false) : replaceFileWith(env, path, contents, true);
  return st ? 1 : 0;
}

int writeMessageFile(NoteStore& store, const std::string& path, int key, bool response) {
  std::string contents = "\r\n";
  if (isUpperKey(key)) {
    const Config& config = store.config();
    int citation = store.isMailboxBoard() ? 4 : response ? 2 : 3;
    appendQuoted(store, config.quoting[citation], config.quoting[response ? 0 : 1], &contents);
  }
  return replaceFileWith(store.env(), path, contents, true) ? 1 : 0;
}

std::string expandSignature(const NoteStore& store, const std::string& templ, const std::string& handle,
                            const std::string& now) {
  long count = store.currentIndex.responseCount;
  std::string out;
  for (size_t i = 0; i < templ.size(); ++i) {
    char c = templ[i];
    if (c != '$' || i + 1 >= templ.size()) {
      out += c;
      continue;
    }
    switch (templ[i + 1]) {
      case 'H': out += handle; break;
      case 'D': out += now; break;
      case 'R': out += count == 0 ? std::string("BaseNote") : formatText("Res.%ld", count); break;
      case 'r': out += count == 0 ? std::string("basenote") : formatText("res.%ld", count); break;
      case 'N': out += formatText("%ld", static_cast<long>(store.currentNote.basenote)); break;
      case 'B': out += store.pendingCatalog.boardName; break;
      case 'C': out += "\r\n"; break;
      default:
        // Not a token: the '$' stands alone and the next character is read anew.
        out += '$';
        continue;
    }
    ++i;
  }
  return out;
}

int appendSignature(NoteStore& store, const std::string& path, const std::string& handle, bool response) {
  const std::string& templ = store.config().signatures[response ? 0 : 1];
  std::string signature = expandSignature(store, templ, handle, trimmed(asctimeText(store.env())));
  return appendToFile(store.env(), path, signature, true) ? 1 : 0;
}

}  // namespace kobs
