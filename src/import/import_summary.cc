// The summary line of a log import.
#include "import/import_summary.h"

#include "platform/terminal.h"

namespace kobs {

std::string summaryLine(const ImportCounts& c) {
  std::string out;
  bool any = false;
  // A count of zero or less adds nothing, and the "s" needs both `plural` and a count above 1: one
  // mail and three news give "1 mail & 3 news included."
  auto add = [&](int32_t n, const char* word, bool plural) {
    if (n <= 0) return;
    if (any) out += " & ";
    out += formatText("%d %s%s", static_cast<int>(n), word, plural && n > 1 ? "s" : "");
    any = true;
  };
  add(c.basenotes, "basenote", true);
  add(c.responses, "response", true);
  add(c.mails, "mail", true);
  add(c.announces, "announce", true);
  add(c.news, "news", false);
  out += any ? " included.\n" : "No message include.\n";
  return out;
}

}  // namespace kobs
