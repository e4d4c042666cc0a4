// The import's progress bar: 78 full stops, the cursor moved back over them with 78
// backspaces, then one 'o' for every 1/78 of the log read. The marks only ever advance,
// and never beyond 78, whatever the positions reported; each step reaches the terminal at
// once (the console's output is flushed).
#pragma once

#include <cstdint>

namespace kobs {

class ProgressBar {
 public:
  static constexpr int kWidth = 78;

  // Draws the empty bar for a log of `total` bytes.
  explicit ProgressBar(uint64_t total);
  // Shows the marks due at `position` bytes into the log.
  void update(uint64_t position);
  // Shows every mark not yet shown (the end of a log whose size was not known).
  void fill();
  int shown() const { return shown_; }

 private:
  uint64_t total_;
  int shown_ = 0;
};

}  // namespace kobs
