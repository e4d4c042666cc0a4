// Fuzzes the mail decoding: any line must decode without reading past its end, and neither
// step may make a text longer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/kanji.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  std::string words = kobs::decodeMimeWords(line);
  std::string sjis = kobs::jisToShiftJis(words);
  if (words.size() > size || sjis.size() > words.size()) std::abort();
  return 0;
}
