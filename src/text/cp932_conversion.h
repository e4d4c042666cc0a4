// Conversion of a log kept in EUC-JP, ISO-2022-JP or UTF-8 into code page 932, the
// character set of the store, piece by piece as the log is read.
//
// What must stay true: every character of the input comes out as its code page 932 code,
// and every character the set lacks, and every byte sequence that is no character, as
// one "〓" (0x81 0xAC), counted; nothing else is dropped or added. A character cut at the
// end of one piece is finished by the next. Line ends and other control bytes pass as
// they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/cp932_table.h"
#include "text/log_encoding.h"

namespace kobs {

class Cp932Conversion {
 public:
  // From kEuc, kJis or kUtf8.
  explicit Cp932Conversion(LogEncoding from);
  ~Cp932Conversion();
  Cp932Conversion(const Cp932Conversion&) = delete;
  Cp932Conversion& operator=(const Cp932Conversion&) = delete;

  // Converts the next bytes of the input, appending the result to *out.
  void convert(std::string_view in, std::string* out);
  // The input has ended: what is left of an unfinished character becomes one "〓".
  void finish(std::string* out);
  // How many "〓" stand for characters or bytes of the input.
  int64_t replaced() const { return replaced_; }

 private:
  enum class JisSet { kAscii, kKanji, kKana, kForeign };

  // Converts from the start of in; returns how many bytes were taken (all but an
  // unfinished character, or all of them when `final`).
  size_t convertSome(std::string_view in, bool final, std::string* out);
  size_t fromUtf8(std::string_view in, bool final, std::string* out);
  size_t fromJis(std::string_view in, bool final, std::string* out);
  size_t fromEuc(std::string_view in, bool final, std::string* out);
  // Recognises an escape sequence at in[i]: its length (0: none of ISO-2022-JP's, -1:
  // cut at the end of in) and the set it selects.
  static int jisEscape(std::string_view in, size_t i, JisSet* set);
  void appendChar(char32_t c, std::string* out);
  void replace(std::string* out);

  LogEncoding from_;
  const Cp932Table& table_;
  std::string carry_;  // the beginning of a character cut at the end of the last piece
  int64_t replaced_ = 0;
  JisSet jisSet_ = JisSet::kAscii;
  bool shiftedOut_ = false;  // SO: katakana until SI
  void* eucDecoder_ = nullptr;
};

}  // namespace kobs
