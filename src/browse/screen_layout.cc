// The screen layout of article text (see screen_layout.h).
#include "browse/screen_layout.h"

#include <algorithm>

#include "text/sjis.h"

namespace kobs {

void ScreenLayout::add(std::string_view text) {
  const size_t columns = static_cast<size_t>(kColumns);
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c != 0x7F) {
      // A run of bytes that each take a column, as far as the line has room.
      size_t room = columns - line_.size();
      size_t j = i;
      while (j < text.size() && j - i < room) {
        unsigned char b = static_cast<unsigned char>(text[j]);
        if (b < 32 || b == 0x7F) break;
        // A lead byte starts a double-byte character unless it is that character's second byte.
        endsInLead_ = !endsInLead_ && isSjisLeadByte(b);
        ++j;
      }
      line_.append(text, i, j - i);
      i = j;
      afterCarriageReturn_ = false;
      if (line_.size() >= columns) endLine();
      continue;
    }
    ++i;
    bool afterCarriageReturn = afterCarriageReturn_;
    afterCarriageReturn_ = c == '\r';
    if (c == '\r') {
      endLine();
    } else if (c == '\n') {
      if (!afterCarriageReturn) endLine();
    } else if (c == '\t') {
      size_t stop = std::min((line_.size() / 8 + 1) * 8, columns);
      line_.resize(stop, ' ');
      endsInLead_ = false;
      if (line_.size() >= columns) endLine();
    }
    // Every other control byte is dropped.
  }
}

void ScreenLayout::endLine() {
  std::string carried;
  if (endsInLead_) {
    carried = line_.substr(line_.size() - 1);
    line_.pop_back();
  }
  if (skip_ > 0) {
    --skip_;
  } else {
    line_.resize(kColumns, ' ');
    *out_ += line_;
    *out_ += "\r\n";
    ++lines_;
  }
  line_ = std::move(carried);
  // A carried lead byte waits for its second byte on the new line.
}

void ScreenLayout::finish() {
  // A lead byte with nothing behind it is half a character: it is not shown alone.
  if (endsInLead_) {
    line_.pop_back();
    endsInLead_ = false;
  }
  if (!line_.empty()) endLine();
}

}  // namespace kobs
