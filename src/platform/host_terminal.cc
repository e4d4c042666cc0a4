// The host terminal on file descriptors 0 and 1.
//
// Output is buffered and flushed before every read, so a prompt is on the screen before
// the program waits for its answer. On a UTF-8 terminal the program's Shift-JIS texts are
// converted on the way out and typed UTF-8 on the way in. While a caller holds raw mode,
// a keyboard on standard input gives its keys one by one without echo.
//
// Must stay true: the keyboard's settings found at the start come back on every way out
// (the last leaveRawMode, exit(), and a fatal signal through the emergency hook), and
// while the program is stopped by Ctrl-Z; an
// interruption (SIGINT, SIGTERM, SIGHUP) ends a waiting read as the end of input.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/charset.h"
#include "platform/locale.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"

namespace kobs {

namespace {

// What the emergency hook and the exit handler need, kept where a signal handler can
// reach it without taking a lock or allocating.
struct termios g_savedSettings;
volatile sig_atomic_t g_rawActive = 0;
char g_restoreScreen[128];
volatile sig_atomic_t g_restoreScreenLength = 0;

// Async-signal-safe: write() and tcsetattr() only.
void restoreKeyboard() {
  if (g_restoreScreenLength > 0) {
    ssize_t ignored = ::write(1, g_restoreScreen, static_cast<size_t>(g_restoreScreenLength));
    (void)ignored;
    g_restoreScreenLength = 0;
  }
  if (!g_rawActive) return;
  ::tcsetattr(0, TCSADRAIN, &g_savedSettings);
  g_rawActive = 0;
}

void restoreAtExit() { restoreKeyboard(); }

struct termios g_rawSettings;

// Ctrl-Z: the shell gets its keyboard back while the program is stopped, and the program
// gets raw keys again when it continues. Async-signal-safe.
void onSuspend(int) {
  int savedErrno = errno;
  bool raw = g_rawActive != 0;
  if (raw) ::tcsetattr(0, TCSADRAIN, &g_savedSettings);
  ::kill(::getpid(), SIGSTOP);
  if (raw) ::tcsetattr(0, TCSADRAIN, &g_rawSettings);
  errno = savedErrno;
}

void catchSuspend() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction current {};
  if (::sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction sa {};
  sa.sa_handler = onSuspend;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &sa, nullptr);
}

class HostTerminal final : public Terminal {
 public:
  HostTerminal() { setCharset(Charset::kAuto); }
  ~HostTerminal() override { flush(); }

  void write(std::string_view text) override {
    if (utf8_) {
      encoder_.convert(text, &out_);
    } else {
      out_.append(text);
    }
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
    for (;;) {
      if (!keys_.empty()) {
        int c = keys_.front();
        keys_.pop_front();
        return c;
      }
      if (ended_) return kEndOfInput;
      char buffer[256];
      ssize_t r = ::read(0, buffer, sizeof buffer);
      if (r > 0) {
        take(std::string_view(buffer, static_cast<size_t>(r)));
        continue;
      }
      if (r < 0 && errno == EINTR) {
        if (interruptRequested()) return kEndOfInput;
        continue;
      }
      ended_ = true;
      decoder_.reset();
    }
  }

  bool byteWaiting(int timeoutMs) override {
    flush();
    if (!keys_.empty()) return true;
    if (ended_) return false;
    struct pollfd p = {0, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    return r > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
  }

  bool inputEnded() const override { return ended_ && keys_.empty(); }
  bool isInteractive() const override { return ::isatty(0) && ::isatty(1); }

  void writeError(std::string_view text) override {
    if (!utf8_) return Terminal::writeError(text);
    std::string converted;
    Cp932ToUtf8 encoder;
    encoder.convert(text, &converted);
    Terminal::writeError(converted);
  }

  void setCharset(Charset charset) override {
    utf8_ = charset == Charset::kUtf8 || (charset == Charset::kAuto && localeIsUtf8());
  }

  void enterRawMode() override {
    if (rawDepth_++ > 0) return;
    if (!exitHandlerSet_) {
      exitHandlerSet_ = true;
      std::atexit(restoreAtExit);
    }
    addEmergencyHook(restoreKeyboard);
    struct termios settings;
    if (!::isatty(0) || ::tcgetattr(0, &settings) != 0) return;
    g_savedSettings = settings;
    // No echo and no line buffering; Enter gives CR (13), as the PC-98 keyboard did, and
    // Ctrl-S/Ctrl-Q are keys. Output processing and the interrupt keys stay as they were.
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    settings.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    g_rawSettings = settings;
    catchSuspend();
    g_rawActive = 1;
    ::tcsetattr(0, TCSADRAIN, &settings);
  }

  void leaveRawMode() override {
    if (rawDepth_ == 0 || --rawDepth_ > 0) return;
    flush();
    restoreKeyboard();
    removeEmergencyHook(restoreKeyboard);
  }

  void suspendForChild() override {
    flush();
    if (terminfoLoaded_ && terminfo_.usable()) {
      std::string restore = terminfo_.restore();
      size_t done = 0;
      while (done < restore.size()) {
        ssize_t w = ::write(1, restore.data() + done, restore.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
      }
    }
    suspendedRaw_ = g_rawActive != 0;
    if (suspendedRaw_) {
      ::tcsetattr(0, TCSADRAIN, &g_savedSettings);
      g_rawActive = 0;
    }
  }

  void resumeAfterChild() override {
    if (!suspendedRaw_) return;
    suspendedRaw_ = false;
    // The child may have left the keyboard in any state: the settings to return to are
    // taken again from the start's, not from what the child left.
    g_rawActive = 1;
    ::tcsetattr(0, TCSADRAIN, &g_rawSettings);
  }

  bool canAddressScreen() const override {
    if (!terminfoLoaded_) {
      terminfoLoaded_ = true;
      terminfo_.load();
    }
    return terminfo_.usable();
  }

  void clearScreen() override { control(terminfo_.clearScreen()); }

  void clearToEndOfLine() override { control(terminfo_.clearToEndOfLine()); }
  void moveCursor(int column, int line) override { control(terminfo_.moveCursor(column, line)); }
  void showCursor(bool visible) override { control(terminfo_.showCursor(visible)); }
  void setAttribute(uint16_t attribute) override { control(terminfo_.attribute(attribute)); }
  void scrollLines(int top, int bottom, int count) override {
    struct winsize size {};
    int lines = ::ioctl(1, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
    control(terminfo_.scrollLines(top, bottom, count, lines));
  }
  // The number of lines of today's terminals is the user's to choose.
  bool setScreenLines(int) override { return false; }

  bool screenSize(int* columns, int* lines) override {
    struct winsize size {};
    if (::ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    *columns = size.ws_col;
    *lines = size.ws_row;
    return true;
  }

  KeySequences keySequences() override {
    if (!canAddressScreen()) return {};
    return {terminfo_.keyPageUp(), terminfo_.keyPageDown(), terminfo_.keyHome(), terminfo_.keyEnd()};
  }

  void writeDiagnostic(std::string_view text) override {
    flush();
    size_t done = 0;
    while (done < text.size()) {
      ssize_t w = ::write(2, text.data() + done, text.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  }

 private:
  // Control sequences go out as they are, past the character-set conversion.
  void control(const std::string& sequence) {
    if (!canAddressScreen()) return;
    out_.append(sequence);
    // From now on the way out puts back plain attributes and a visible cursor.
    std::string restore = terminfo_.restore();
    if (g_restoreScreenLength == 0 && restore.size() <= sizeof g_restoreScreen) {
      std::memcpy(g_restoreScreen, restore.data(), restore.size());
      g_restoreScreenLength = static_cast<sig_atomic_t>(restore.size());
    }
  }

  void take(std::string_view bytes) {
    std::string converted;
    if (utf8_) {
      decoder_.convert(bytes, &converted);
      bytes = converted;
    }
    for (char c : bytes) keys_.push_back(static_cast<unsigned char>(c));
  }

  std::string out_;
  std::deque<int> keys_;
  bool ended_ = false;
  bool utf8_ = false;
  Cp932ToUtf8 encoder_;
  Utf8ToCp932 decoder_;
  int rawDepth_ = 0;
  bool suspendedRaw_ = false;
  bool exitHandlerSet_ = false;
  mutable bool terminfoLoaded_ = false;
  mutable Terminfo terminfo_;
};

}  // namespace

Terminal& hostTerminal() {
  static HostTerminal* terminal = new HostTerminal();
  return *terminal;
}

}  // namespace kobs
