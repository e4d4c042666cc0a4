// The locale's codeset, asked of the C library once.
#include "platform/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

namespace kobs {

bool localeIsUtf8() {
  // The first call fixes the answer; later changes to the environment go unseen.
  static const bool utf8 = [] {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied, since the next setlocale call may overwrite the string behind the pointer.
    std::string saved = previous ? previous : "C";
    bool result = false;
    // When the environment names a locale the host lacks, this gives null and the answer stays
    // false.
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
      const char* codeset = nl_langinfo(CODESET);
      result = codeset != nullptr &&
               (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return result;
  }();
  return utf8;
}

}  // namespace kobs
