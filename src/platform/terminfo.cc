// Terminfo access (see terminfo.h). term.h defines a macro for every capability name, so
// it is included here only, last, and nothing of it leaves this file.
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>

namespace kobs {

namespace {

// A string capability, or empty when the terminal lacks it. Padding marks ("$<5>") are
// delays for tputs; the terminals of today need none, so they are cut out.
std::string stringCap(const char* name) {
  char* s = ::tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return std::string();
  std::string in(s), out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '$' && i + 1 < in.size() && in[i + 1] == '<') {
      size_t end = in.find('>', i + 2);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

std::string param(const std::string& cap, int a) {
  if (cap.empty()) return std::string();
  char* s = ::tiparm(cap.c_str(), a);
  return s ? std::string(s) : std::string();
}

std::string param(const std::string& cap, int a, int b) {
  if (cap.empty()) return std::string();
  char* s = ::tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

}  // namespace

bool Terminfo::load() {
  usable_ = false;
  int error = 0;
  if (::setupterm(nullptr, 1, &error) != OK) return false;
  clear_ = stringCap("clear");
  clearEol_ = stringCap("el");
  cup_ = stringCap("cup");
  civis_ = stringCap("civis");
  cnorm_ = stringCap("cnorm");
  sgr0_ = stringCap("sgr0");
  setaf_ = stringCap("setaf");
  bold_ = stringCap("bold");
  blink_ = stringCap("blink");
  rev_ = stringCap("rev");
  smul_ = stringCap("smul");
  csr_ = stringCap("csr");
  ind_ = stringCap("ind");
  ri_ = stringCap("ri");
  il1_ = stringCap("il1");
  dl1_ = stringCap("dl1");
  kpp_ = stringCap("kpp");
  knp_ = stringCap("knp");
  khome_ = stringCap("khome");
  kend_ = stringCap("kend");
  int colours = ::tigetnum(const_cast<char*>("colors"));
  colours_ = colours > 0 ? colours : 0;
  bool canScroll = (!csr_.empty() && !ind_.empty() && !ri_.empty()) || (!il1_.empty() && !dl1_.empty());
  usable_ = !clear_.empty() && !clearEol_.empty() && !cup_.empty() && canScroll;
  return usable_;
}

std::string Terminfo::moveCursor(int column, int line) const {
  return param(cup_, line - 1, column - 1);
}

std::string Terminfo::showCursor(bool visible) const { return visible ? cnorm_ : civis_; }

std::string Terminfo::attribute(uint16_t attribute) const {
  std::string s = sgr0_;
  if (attribute & 0x100) s += blink_;
  if (attribute & 0x200) s += rev_;
  if (attribute & 0x400) s += smul_;
  // White is the terminal's own text colour, whatever its background; the other colours
  // map onto the eight ANSI ones (whose order counts red 1, green 2, blue 4).
  int colour = attribute & 7;
  bool bright = (attribute & 8) != 0;
  if (colour != 7 && colours_ >= 8) {
    int ansi = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
    if (bright && colours_ >= 16) {
      s += param(setaf_, ansi + 8);
    } else {
      s += param(setaf_, ansi);
      if (bright) s += bold_;
    }
  }
  return s;
}

std::string Terminfo::scrollLines(int top, int bottom, int count, int screenLines) const {
  if (top > bottom || count == 0 || !usable_) return std::string();
  int n = count > 0 ? count : -count;
  if (n > bottom - top + 1) n = bottom - top + 1;
  std::string s;
  if (!csr_.empty() && !ind_.empty() && !ri_.empty()) {
    s += param(csr_, top - 1, bottom - 1);
    s += moveCursor(1, count > 0 ? bottom : top);
    for (int i = 0; i < n; ++i) s += count > 0 ? ind_ : ri_;
    s += param(csr_, 0, (screenLines > 0 ? screenLines : bottom) - 1);
  } else {
    // Without a scroll region: take lines out at one edge and put blank ones in at the other.
    s += moveCursor(1, count > 0 ? top : bottom - n + 1);
    for (int i = 0; i < n; ++i) s += dl1_;
    s += moveCursor(1, count > 0 ? bottom - n + 1 : top);
    for (int i = 0; i < n; ++i) s += il1_;
  }
  return s;
}

std::string Terminfo::restore() const { return sgr0_ + cnorm_; }

}  // namespace kobs
