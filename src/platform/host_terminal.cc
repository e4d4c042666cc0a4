// The host terminal on file descriptors 0 and 1.
//
// Output is buffered and flushed before every read, so a prompt is on the screen before
// the program waits for its answer. On a UTF-8 terminal the program's Shift-JIS texts are
// converted on the way out and typed UTF-8 on the way in. While a caller holds raw mode,
// a keyboard on standard input gives its keys one by one without echo.
//
// Ctrl-Z (SIGTSTP) and the continuing after fg (SIGCONT) only set flags; the terminal acts
// on them where it waits for a key or writes: it gives the shell its keyboard settings
// back and stops, and when it continues it puts raw mode back and draws the line it was
// on again (the prompt and what was typed so far), since the shell has written over it.
//
// Must stay true: the keyboard's settings found at the start come back on every way out
// (the last leaveRawMode, exit(), and a fatal signal through the emergency hook), and
// while the program is stopped by Ctrl-Z; an interruption (SIGINT, SIGTERM, SIGHUP) ends
// a waiting read as the end of input, and a signal that comes just before the wait is
// not lost (the wait unblocks the signals only inside ppoll).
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

volatile sig_atomic_t g_suspendAsked = 0;
volatile sig_atomic_t g_continued = 0;

void onSuspend(int) { g_suspendAsked = 1; }
void onContinue(int) { g_continued = 1; }

void installHandler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a waiting read ends with EINTR and looks at the flag
  ::sigaction(sig, &sa, nullptr);
}

// Catches Ctrl-Z while the keyboard is raw; a shell that starts the program with Ctrl-Z
// ignored keeps it ignored.
bool catchSuspend() {
  struct sigaction current {};
  if (::sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return false;
  installHandler(SIGTSTP, onSuspend);
  installHandler(SIGCONT, onContinue);
  return true;
}

void releaseSuspend() {
  ::signal(SIGTSTP, SIG_DFL);
  ::signal(SIGCONT, SIG_DFL);
}

// The signals a wait for input must not miss.
sigset_t waitSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) sigaddset(&set, sig);
  return set;
}

// Waits until standard input can be read or timeoutMs pass (negative: no limit). Answers
// as poll does; -1 with EINTR also when a signal's flag was already set before the wait.
int waitForInput(int timeoutMs) {
  sigset_t block = waitSignals(), previous;
  ::sigprocmask(SIG_BLOCK, &block, &previous);
  int r;
  if (g_suspendAsked || g_continued || interruptRequested()) {
    r = -1;
    errno = EINTR;
  } else {
    struct pollfd p = {0, POLLIN, 0};
    struct timespec limit = {timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    r = ::ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
    if (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) r = 0;
  }
  int savedErrno = errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = savedErrno;
  return r;
}

// The line the cursor is on, as written since the last line end, so that it can be drawn
// again after the program continues. An erase of the line editor ("\b \b" behind a typed
// byte) takes that byte back, so the line stays short; a line that grows past the limit
// (a full screen drawn without line ends) is forgotten until the next line end.
class CurrentLine {
 public:
  void written(std::string_view text) {
    size_t end = text.rfind('\n');
    if (end != std::string_view::npos) {
      line_.clear();
      known_ = true;
      text.remove_prefix(end + 1);
    }
    if (!known_) return;
    line_.append(text);
    while (line_.size() >= 4 && line_.compare(line_.size() - 3, 3, "\b \b") == 0 &&
           static_cast<unsigned char>(line_[line_.size() - 4]) >= 0x20 && line_[line_.size() - 4] != 0x7F) {
      line_.resize(line_.size() - 4);
    }
    if (line_.size() > kLimit) {
      line_.clear();
      known_ = false;
    }
  }
  // The cursor went to the start of a line (or the screen was cleared): what comes next
  // is the line to draw again.
  void restart() {
    line_.clear();
    known_ = true;
  }
  const std::string& text() const { return line_; }

 private:
  static constexpr size_t kLimit = 4096;
  std::string line_;
  bool known_ = true;
};

class HostTerminal final : public Terminal {
 public:
  HostTerminal() { setCharset(Charset::kAuto); }
  ~HostTerminal() override { flush(); }

  void write(std::string_view text) override {
    serviceSuspend();
    line_.written(text);
    append(text);
  }

  void flush() override {
    serviceSuspend();
    writeOut();
  }

  int readByte() override {
    writeOut();
    for (;;) {
      if (!keys_.empty()) {
        int c = keys_.front();
        keys_.pop_front();
        return c;
      }
      if (ended_) return kEndOfInput;
      serviceSuspend();
      if (interruptRequested()) return kEndOfInput;
      int ready = waitForInput(-1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) continue;
      char buffer[256];
      ssize_t r = ready < 0 ? -1 : ::read(0, buffer, sizeof buffer);
      if (r > 0) {
        take(std::string_view(buffer, static_cast<size_t>(r)));
        continue;
      }
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      ended_ = true;
      decoder_.reset();
    }
  }

  bool byteWaiting(int timeoutMs) override {
    writeOut();
    if (!keys_.empty()) return true;
    if (ended_) return false;
    serviceSuspend();
    int r = waitForInput(timeoutMs);
    if (r < 0) serviceSuspend();
    return r > 0;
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
    utf8_ = charsetIsUtf8(charset);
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
    suspendCaught_ = catchSuspend();
    g_rawActive = 1;
    ::tcsetattr(0, TCSADRAIN, &settings);
  }

  void leaveRawMode() override {
    if (rawDepth_ == 0 || --rawDepth_ > 0) return;
    flush();
    restoreKeyboard();
    removeEmergencyHook(restoreKeyboard);
    if (suspendCaught_) {
      suspendCaught_ = false;
      releaseSuspend();
      g_continued = 0;
      // A Ctrl-Z that came while the program was busy stops it now, with the keyboard
      // already given back.
      if (g_suspendAsked) {
        g_suspendAsked = 0;
        ::kill(::getpid(), SIGSTOP);
      }
    }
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
    // While the child runs, a Ctrl-Z is for the child and for the code that waits for it
    // (Env::runCommand stops kobs with a suspended child): no flag would be looked at.
    if (suspendCaught_) releaseSuspend();
  }

  void resumeAfterChild() override {
    if (suspendCaught_) suspendCaught_ = catchSuspend();
    if (!suspendedRaw_) return;
    suspendedRaw_ = false;
    // The child may have left the keyboard in any state: the settings to return to are
    // taken again from the start's, not from what the child left.
    g_rawActive = 1;
    ::tcsetattr(0, TCSADRAIN, &g_rawSettings);
  }

  // Control sequences are for a terminal only: output to a file or a pipe is plain text,
  // whatever #trm and TERM say.
  bool canAddressScreen() const override {
    if (!::isatty(1)) return false;
    if (!terminfoLoaded_) {
      terminfoLoaded_ = true;
      terminfo_.load();
    }
    return terminfo_.usable();
  }

  void clearScreen() override {
    line_.restart();
    control(terminfo_.clearScreen());
  }

  void clearToEndOfLine() override { control(terminfo_.clearToEndOfLine()); }
  void moveCursor(int column, int line) override {
    if (column == 1) line_.restart();
    control(terminfo_.moveCursor(column, line));
  }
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
    serviceSuspend();
    line_.written(sequence);
    out_.append(sequence);
    // From now on the way out puts back plain attributes and a visible cursor.
    std::string restore = terminfo_.restore();
    if (g_restoreScreenLength == 0 && restore.size() <= sizeof g_restoreScreen) {
      std::memcpy(g_restoreScreen, restore.data(), restore.size());
      g_restoreScreenLength = static_cast<sig_atomic_t>(restore.size());
    }
  }

  void append(std::string_view text) {
    if (utf8_) {
      encoder_.convert(text, &out_);
    } else {
      out_.append(text);
    }
    if (out_.size() >= 8192) writeOut();
  }

  void writeOut() {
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

  // Acts on Ctrl-Z and on the continuing after it (see the top of the file).
  void serviceSuspend() {
    if (g_suspendAsked) {
      g_suspendAsked = 0;
      writeOut();
      if (g_rawActive) {
        if (g_restoreScreenLength > 0) {
          ssize_t ignored = ::write(1, g_restoreScreen, static_cast<size_t>(g_restoreScreenLength));
          (void)ignored;
        }
        ::tcsetattr(0, TCSADRAIN, &g_savedSettings);
      }
      ::kill(::getpid(), SIGSTOP);
      g_continued = 1;  // here again after fg
    }
    if (g_continued) {
      g_continued = 0;
      if (g_rawActive) {
        ::tcsetattr(0, TCSADRAIN, &g_rawSettings);
        // The shell has written over the screen: the next page is drawn whole, as after a
        // change of the terminal's size.
        noteResize();
        append("\r");
        append(line_.text());
        writeOut();
      }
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
  bool suspendCaught_ = false;
  CurrentLine line_;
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
