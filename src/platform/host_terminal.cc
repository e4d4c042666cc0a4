// The host terminal on file descriptors 0 and 1. Output is buffered and flushed before
// every read, so a prompt is on the screen before the program waits for its answer.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal.h"

namespace kobs {

namespace {

class HostTerminal final : public Terminal {
 public:
  ~HostTerminal() override { flush(); }

  void write(std::string_view text) override {
    out_.append(text);
    if (out_.size() >= 8192) flush();
  }

  void flush() override {
    size_t done = 0;
    while (done < out_.size()) {
      ssize_t w = ::write(1, out_.data() + done, out_.size() - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        break;  // the screen is gone; nothing sensible is left to do with the text
      }
      done += static_cast<size_t>(w);
    }
    out_.clear();
  }

  int readByte() override {
    flush();
    if (ended_) return kEndOfInput;
    unsigned char c;
    for (;;) {
      ssize_t r = ::read(0, &c, 1);
      if (r == 1) return c;
      if (r < 0 && errno == EINTR) continue;
      ended_ = true;
      return kEndOfInput;
    }
  }

  bool byteWaiting(int timeoutMs) override {
    flush();
    if (ended_) return false;
    struct pollfd p = {0, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    return r > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
  }

  bool inputEnded() const override { return ended_; }
  bool isInteractive() const override { return ::isatty(0) && ::isatty(1); }

 private:
  std::string out_;
  bool ended_ = false;
};

}  // namespace

Terminal& hostTerminal() {
  static HostTerminal* terminal = new HostTerminal();
  return *terminal;
}

}  // namespace kobs
