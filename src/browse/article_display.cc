// Stand-in for the article display until the real layout lands: a four-line header and the
// stored text cut into padded body lines. Enough for the navigation to show where it went.
#include "browse/article_display.h"

#include <cstdio>
#include <string>

#include "platform/env.h"
#include "store/note_store.h"

namespace kobs {

int showArticle(NoteStore& store, ViewFile& view) {
  std::string out;
  char head[128];
  std::snprintf(head, sizeof head, "#%d-%d %s %s %s\r\n", store.currentNote.basenote, store.currentNote.response,
                store.currentNote.date.c_str(), store.currentNote.time.c_str(), store.currentNote.author.c_str());
  out += head;
  out += store.currentIndex.title + "\r\n\r\n\r\n";
  std::string text;
  if (!store.readText(store.currentNote.offset, store.currentNote.size, &text)) text.clear();
  int32_t lines = kArticleHeaderLines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(kBodyLineBytes, ' ');
    out += line + "\r\n";
    ++lines;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!writeWholeFile(store.env(), store.config().tempDir + view.name, out).isOk()) return 0;
  view.lineCount = lines;
  return 1;
}

}  // namespace kobs
