// Diagnostics that no screen of the program defines (a file that could not be written, a
// board left as it was) go to standard error, one line each, never onto the screen's
// texts on standard output. Tests capture them with ScopedErrorCapture.
#pragma once

#include <string>
#include <string_view>

namespace kobs {

// Writes "kobs: <text>" and a line end to standard error. May be called from any thread.
void reportError(std::string_view text);

// Collects the reported lines instead of writing them, for the lifetime of this object.
class ScopedErrorCapture {
 public:
  ScopedErrorCapture();
  ~ScopedErrorCapture();
  ScopedErrorCapture(const ScopedErrorCapture&) = delete;
  ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;
  std::string lines() const;

 private:
  ScopedErrorCapture* previous_;
  std::string lines_;
  friend void reportError(std::string_view text);
};

}  // namespace kobs
