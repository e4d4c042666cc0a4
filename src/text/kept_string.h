// Copying a text into a string whose buffer is kept from text to text (a parser's fields,
// the pending records of the import): a text no longer than the one it replaces is copied
// over it, without the string's general replacement, which weighs on fields filled for
// every line or article of a log.
//
// What must stay true: the string ends up equal to the text; the text must not lie in the
// string.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace kobs {

inline void copyIntoKept(std::string* out, std::string_view text) {
  if (text.size() > out->size()) {
    out->assign(text.data(), text.size());
    return;
  }
  if (!text.empty()) std::memcpy(out->data(), text.data(), text.size());
  out->resize(text.size());
}

}  // namespace kobs
