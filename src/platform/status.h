// The result of a host operation: ok, or the errno that made it fail and what was being done.
// Host errors become a Status in one place (Status::fromErrno); nothing above the platform
// layer looks at errno.
#pragma once

#include <string>
#include <string_view>

namespace kobs {

class Status {
 public:
  Status() = default;
  static Status ok() { return Status(); }
  // Captures the current errno; `what` names the operation and its path.
  static Status fromErrno(std::string_view what);
  static Status error(int code, std::string_view what) { return Status(code, std::string(what)); }

  bool isOk() const { return code_ == 0; }
  explicit operator bool() const { return isOk(); }
  int code() const { return code_; }  // an errno value; 0 when ok
  const std::string& message() const { return message_; }

 private:
  Status(int code, std::string message) : code_(code), message_(std::move(message)) {}
  int code_ = 0;
  std::string message_;
};

}  // namespace kobs
