// Template expansion. The output is built whole and then cut at 255 bytes, never inside a
// double-byte character; the count of line ends covers only those left in the output.
#include "store/template.h"

#include <vector>

#include "platform/terminal.h"
#include "store/note_store.h"
#include "text/sjis.h"

namespace kobs {

int32_t expandTemplate(std::string* out, std::string_view templ, bool shortForm, const NoteRecord& note,
                       std::string_view boardName) {
  std::string text;
  std::vector<size_t> lineEnds;  // where each $C's CR LF ends in text
  for (size_t i = 0; i < templ.size(); ++i) {
    char c = templ[i];
    if (c == '\0') break;  // a template is a C text
    if (c != '$' || i + 1 >= templ.size()) {
      text += c;
      continue;
    }
    bool basenote = note.response == 0;
    switch (templ[i + 1]) {
      case 'A': text += note.author; break;
      case 'B': text += boardName; break;
      case 'C':
        text += "\r\n";
        lineEnds.push_back(text.size());
        break;
      case 'D': text += note.date; break;
      case 'H': text += note.handle; break;
      case 'N': text += formatText("%ld", static_cast<long>(note.basenote)); break;
      case 'R':
        if (shortForm) {
          text += basenote ? std::string("BN") : formatText("%ld", static_cast<long>(note.response));
        } else {
          text += basenote ? std::string("BaseNote") : formatText("Res.%ld", static_cast<long>(note.response));
        }
        break;
      case 'r':
        if (shortForm) {
          text += basenote ? std::string("bn") : formatText("%ld", static_cast<long>(note.response));
        } else {
          text += basenote ? std::string("basenote") : formatText("res.%ld", static_cast<long>(note.response));
        }
        break;
      case 'T': text += note.time; break;
      default:
        // Not a token: the '$' stands for itself and the next character is looked at anew.
        text += '$';
        continue;
    }
    ++i;
  }
  if (text.size() > kTemplateOutputLimit) {
    size_t cut = kTemplateOutputLimit;
    if (sjisByteType(text, static_cast<long>(cut) - 1) == kSjisLead) --cut;
    text.resize(cut);
  }
  int32_t count = 0;
  for (size_t end : lineEnds) {
    if (end <= text.size()) ++count;
  }
  *out = std::move(text);
  return count;
}

int32_t expandTemplate(std::string* out, std::string_view templ, bool shortForm, const NoteStore& store) {
  return expandTemplate(out, templ, shortForm, store.currentNote, store.pendingCatalog.boardName);
}

}  // namespace kobs
