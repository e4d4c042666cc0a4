// The control sequences of the user's terminal, from its terminfo entry (ncurses' tinfo
// library), for the full-screen console. Nothing here writes: it answers the bytes to send.
//
// Must stay true: every sequence answered is complete (padding marks removed), so it can
// be written straight to the screen; a terminal without cursor addressing, clearing and
// a way to scroll a band of lines is not usable() and gets the dumb console.
#pragma once

#include <cstdint>
#include <string>

namespace kobs {

class Terminfo {
 public:
  // Reads the entry that $TERM names. False (and not usable) when there is none.
  bool load();
  bool usable() const { return usable_; }

  const std::string& clearScreen() const { return clear_; }
  const std::string& clearToEndOfLine() const { return clearEol_; }
  std::string moveCursor(int column, int line) const;  // from 1
  std::string showCursor(bool visible) const;
  std::string attribute(uint16_t attribute) const;
  // Moves lines top..bottom (from 1) up by count, down when negative. screenLines is
  // the terminal's height, to give the scroll region back afterwards.
  std::string scrollLines(int top, int bottom, int count, int screenLines) const;
  // What the keyboard sends for Page Up, Page Down, Home and End; empty when unknown.
  const std::string& keyPageUp() const { return kpp_; }
  const std::string& keyPageDown() const { return knp_; }
  const std::string& keyHome() const { return khome_; }
  const std::string& keyEnd() const { return kend_; }
  // What puts the screen back as the program found it: plain attributes, visible cursor.
  std::string restore() const;

 private:
  bool usable_ = false;
  int colours_ = 0;
  std::string clear_, clearEol_, cup_, civis_, cnorm_, sgr0_, setaf_, bold_, blink_, rev_,
      smul_, csr_, ind_, ri_, il1_, dl1_, kpp_, knp_, khome_, kend_;
};

}  // namespace kobs
