// The counters of one log's import and the summary line printed at its end, as
// "1 basenote & 2 responses included." or "No message include.".
#pragma once

#include <cstdint>
#include <string>

namespace kobs {

struct ImportCounts {
  int32_t basenotes = 0;
  int32_t responses = 0;
  int32_t mails = 0;
  int32_t announces = 0;
  int32_t news = 0;
};

// The summary line, with its line end.
std::string summaryLine(const ImportCounts& counts);

}  // namespace kobs
