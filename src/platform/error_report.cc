// Standard error output of diagnostics: one write per line, so that lines from several
// threads never mix.
#include "platform/error_report.h"

#include <unistd.h>

#include <mutex>

namespace kobs {

namespace {

std::mutex g_mutex;
ScopedErrorCapture* g_capture = nullptr;

}  // namespace

void reportError(std::string_view text) {
  std::string line = "kobs: ";
  line.append(text);
  line += '\n';
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_capture != nullptr) {
    g_capture->lines_ += line;
    return;
  }
  size_t done = 0;
  while (done < line.size()) {
    ssize_t w = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (w <= 0) break;  // nothing else can be told
    done += static_cast<size_t>(w);
  }
}

ScopedErrorCapture::ScopedErrorCapture() {
  std::lock_guard<std::mutex> lock(g_mutex);
  previous_ = g_capture;
  g_capture = this;
}

ScopedErrorCapture::~ScopedErrorCapture() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_capture = previous_;
}

std::string ScopedErrorCapture::lines() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return lines_;
}

}  // namespace kobs
