// The screen layout of article text (see screen_layout.h).
#include "browse/screen_layout.h"

#include "browse/article_text.h"
#include "text/sjis.h"

namespace kobs {

void ScreenLayout::add(std::string_view text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool afterCarriageReturn = afterCarriageReturn_;
    afterCarriageReturn_ = c == '\r';
    if (c == '\r') {
      endLine();
      continue;
    }
    if (c == '\n') {
      if (!afterCarriageReturn) endLine();
      continue;
    }
    if (c == '\t') {
      size_t stop = (line_.size() / 8 + 1) * 8;
      if (stop > static_cast<size_t>(kColumns)) stop = kColumns;
      line_.resize(stop, ' ');
    } else if (isDroppedControl(c)) {
      continue;
    } else {
      line_ += ch;
    }
    if (line_.size() >= static_cast<size_t>(kColumns)) endLine();
  }
}

void ScreenLayout::endLine() {
  std::string carried;
  if (!line_.empty() && sjisByteType(line_, static_cast<long>(line_.size()) - 1) == kSjisLead) {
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
}

void ScreenLayout::finish() {
  // A lead byte with nothing behind it is half a character: it is not shown alone.
  if (!line_.empty() && sjisByteType(line_, static_cast<long>(line_.size()) - 1) == kSjisLead) line_.pop_back();
  if (!line_.empty()) endLine();
}

}  // namespace kobs
