// A Terminal that shows nothing and gives no input: for fuzz targets and benchmarks, whose
// runs print bars and messages that nobody reads.
#pragma once

#include <string_view>

#include "platform/terminal.h"

namespace kobs::testing {

class NullTerminal final : public Terminal {
 public:
  void write(std::string_view) override {}
  void flush() override {}
  void writeError(std::string_view) override {}
  int readByte() override { return kEndOfInput; }
  bool byteWaiting(int) override { return false; }
  bool inputEnded() const override { return true; }
  bool isInteractive() const override { return false; }
};

}  // namespace kobs::testing
