// Fuzzes the article layout: whatever a stored text holds, every screen line is 79 bytes
// without a control byte, then CR LF, and no visible byte is lost (but half a character at
// the very end).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "browse/article_text.h"
#include "browse/screen_layout.h"

namespace {

size_t visibleBytes(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += c > 32 && c != 0x7F;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string decoded = kobs::decodeArticleLine(text);
  std::string screen;
  kobs::ScreenLayout layout(&screen);
  // Two pieces, as a long line arrives: the column must carry across.
  layout.add(std::string_view(decoded).substr(0, decoded.size() / 2));
  layout.add(std::string_view(decoded).substr(decoded.size() / 2));
  layout.finish();
  if (screen.size() != static_cast<size_t>(layout.lines()) * 81) std::abort();
  std::string body;
  for (size_t at = 0; at < screen.size(); at += 81) {
    if (screen.compare(at + 79, 2, "\r\n") != 0) std::abort();
    for (size_t k = at; k < at + 79; ++k) {
      unsigned char c = static_cast<unsigned char>(screen[k]);
      if (c < 32 || c == 0x7F) std::abort();
    }
    body.append(screen, at, 79);
  }
  size_t in = visibleBytes(decoded);
  size_t out = visibleBytes(body);
  if (out > in || in - out > 1) std::abort();
  return 0;
}
