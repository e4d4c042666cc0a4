// The import's progress bar.
#include "import/progress_bar.h"

#include <array>
#include <string_view>

#include "platform/terminal.h"

namespace kobs {

namespace {

// The bar's pieces, made once rather than for each log: the empty bar (the full stops
// and the backspaces back over them), then a whole bar of marks to take steps from.
constexpr int kWidth = ProgressBar::kWidth;
constexpr std::array<char, 3 * kWidth> kPieces = [] {
  std::array<char, 3 * kWidth> pieces{};
  for (int i = 0; i < kWidth; ++i) {
    pieces[i] = '.';
    pieces[kWidth + i] = '\b';
    pieces[2 * kWidth + i] = 'o';
  }
  return pieces;
}();
constexpr std::string_view kEmptyBar(kPieces.data(), 2 * kWidth);
constexpr std::string_view kMarks(kPieces.data() + 2 * kWidth, kWidth);

}  // namespace

ProgressBar::ProgressBar(uint64_t total) : total_(total) {
  consoleWrite(kEmptyBar);
  console().flush();
}

void ProgressBar::update(uint64_t position) {
  if (total_ == 0) return;
  // 64-bit product: a log of several hundred megabytes must not wrap.
  uint64_t p = (position > total_ ? total_ : position) * kWidth / total_;
  if (static_cast<int>(p) > shown_) {
    consoleWrite(kMarks.substr(0, p - shown_));
    shown_ = static_cast<int>(p);
    console().flush();  // at most 78 times: the bar is there to be seen as it moves
  }
}

void ProgressBar::fill() {
  if (shown_ < kWidth) consoleWrite(kMarks.substr(0, kWidth - shown_));
  shown_ = kWidth;
  console().flush();
}

}  // namespace kobs
