// The emulated screen of the screen tests (see vterm_screen.h).
#include "support/vterm_screen.h"

#include <vterm.h>

#include "platform/signals.h"

namespace kobs::testing {

namespace {

// Runs a libvterm emulator in memory behind the Terminal interface. Text the program writes is
// kept unconverted in output_ for takeOutput() and, converted to UTF-8, goes into the emulator,
// whose grid the query methods read back through cellAt(). Input takes a separate path: feed()
// queues bytes that byteWaiting() reports and readByte() removes. The screen belongs to the
// emulator, so freeing vt_ in the destructor ends both.
void appendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Callers count from 1 and libvterm from 0, so (1, 1) reads position (0, 0). Off the grid the cell
// stays zeroed, which cell() shows as a blank.
VTermScreenCell cellAt(VTermScreen* screen, int line, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{line - 1, column - 1}, &cell);
  return cell;
}

}  // namespace

VtermScreen::VtermScreen(int lines, int columns) : lines_(lines), columns_(columns) {
  vt_ = vterm_new(lines, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::feed(const std::string& keys) {
  for (char c : keys) input_.push_back(static_cast<unsigned char>(c));
  ended_ = false;
}

void VtermScreen::resize(int lines, int columns) {
  lines_ = lines;
  columns_ = columns;
  vterm_set_size(vt_, lines, columns);
  // Comes after the new size is stored, so whoever reacts to the flag gets it from screenSize().
  noteResize();
}

std::string VtermScreen::takeOutput() {
  std::string s;
  s.swap(output_);
  return s;
}

void VtermScreen::write(std::string_view text) {
  output_.append(text);
  std::string utf8;
  encoder_.convert(text, &utf8);
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

int VtermScreen::readByte() {
  if (input_.empty()) {
    ended_ = true;
    return kEndOfInput;
  }
  int c = input_.front();
  input_.pop_front();
  return c;
}

bool VtermScreen::byteWaiting(int timeoutMs) {
  // Only waits with a timeout use up a hold; plain polls answer false without counting down. After
  // holdKeysFor(2), two timed waits fail and the third reports the queue.
  if (timeoutMs > 0) {
    ++timedWaits_;
    if (heldWaits_ > 0) {
      --heldWaits_;
      return false;
    }
  } else if (heldWaits_ > 0) {
    return false;
  }
  return !input_.empty();
}

bool VtermScreen::screenSize(int* columns, int* lines) {
  *columns = columns_;
  *lines = lines_;
  return true;
}

std::string VtermScreen::cell(int line, int column) const {
  VTermScreenCell c = cellAt(screen_, line, column);
  // libvterm marks the right half of a wide character with -1; the empty string lets text() show
  // that character once.
  if (c.chars[0] == static_cast<uint32_t>(-1)) return std::string();
  if (c.chars[0] == 0) return " ";
  std::string s;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) appendUtf8(c.chars[i], &s);
  return s;
}

std::string VtermScreen::text(int line, int from, int to) const {
  std::string s;
  for (int column = from; column <= to && column <= columns_; ++column) s += cell(line, column);
  return s;
}

bool VtermScreen::reversed(int line, int column) const { return cellAt(screen_, line, column).attrs.reverse; }
bool VtermScreen::underlined(int line, int column) const {
  return cellAt(screen_, line, column).attrs.underline != 0;
}
bool VtermScreen::red(int line, int column) const {
  VTermScreenCell c = cellAt(screen_, line, column);
  if (!VTERM_COLOR_IS_INDEXED(&c.fg)) return c.fg.rgb.red > 0x80 && c.fg.rgb.green < 0x80 && c.fg.rgb.blue < 0x80;
  // Indexes 1 and 9 are the palette's normal and bright red.
  return c.fg.indexed.idx == 1 || c.fg.indexed.idx == 9;
}

}  // namespace kobs::testing
