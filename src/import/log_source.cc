// Line reading for the import.
#include "import/log_source.h"

namespace kobs {

LineSource::LineSource(File* file, uint64_t start, size_t bufferSize) : reader_(file, start, bufferSize) {}

bool LineSource::read(std::string* raw) {
  if (!reader_.readLine(raw, kMaxPiece)) {
    ended_ = true;
    return false;
  }
  size_t nul = raw->find('\0');
  if (nul != std::string::npos) raw->resize(nul);
  return true;
}

}  // namespace kobs
