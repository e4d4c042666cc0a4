// The import's progress bar.
#include "import/progress_bar.h"

#include <string>

#include "platform/terminal.h"

namespace kobs {

ProgressBar::ProgressBar(uint64_t total) : total_(total) {
  consoleWrite(std::string(kWidth, '.') + std::string(kWidth, '\b'));
  console().flush();
}

void ProgressBar::update(uint64_t position) {
  if (total_ == 0) return;
  // 64-bit product: a log of several hundred megabytes must not wrap.
  uint64_t p = (position > total_ ? total_ : position) * kWidth / total_;
  if (static_cast<int>(p) > shown_) {
    consoleWrite(std::string(p - shown_, 'o'));
    shown_ = static_cast<int>(p);
    console().flush();  // at most 78 times: the bar is there to be seen as it moves
  }
}

void ProgressBar::fill() {
  if (shown_ < kWidth) consoleWrite(std::string(kWidth - shown_, 'o'));
  shown_ = kWidth;
  console().flush();
}

}  // namespace kobs
