// Turns errno into a Status; the one place where the host's error numbers are read.
#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace kobs {

Status Status::fromErrno(std::string_view what) {
  int code = errno;
  if (code == 0) code = EIO;
  std::string message(what);
  message += ": ";
  message += std::strerror(code);
  return Status(code, std::move(message));
}

}  // namespace kobs
