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

#include "text/record_fields.h"

namespace kobs {

// Inline into its callers, which copy several fields one after the other: a call for each
// cost as much as the copy.
__attribute__((always_inline)) inline void copyIntoKept(std::string* out, std::string_view text) {
  const size_t n = text.size();
  if (n > out->size()) {
    out->assign(text.data(), n);
    return;
  }
  // Most fields are a few bytes (dates, times, IDs): moved without a call.
  if (n <= fields::kSmall) {
    fields::copySmall(out->data(), text.data(), n);
  } else {
    std::memcpy(out->data(), text.data(), n);
  }
  out->resize(n);
}

}  // namespace kobs
