// The code page 932 tables, taken from the C library's converter one character at a time.
#include "text/cp932_table.h"

#include <iconv.h>

#include <utility>

#include "text/sjis.h"

namespace kobs {

namespace {

// One converter of the C library, closed when done.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) ::iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts all of in; false when the converter refuses any of it.
  bool convert(const std::string& in, std::string* out) {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outp = buf;
    size_t outLeft = sizeof buf;
    if (::iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    out->assign(buf, static_cast<size_t>(outp - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

std::string ucs4(char32_t c) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return s;
}

// Characters that other converters write for a character of the set, and that character.
constexpr std::pair<char32_t, char32_t> kVariants[] = {
    {0x301C, 0xFF5E},  // WAVE DASH, FULLWIDTH TILDE
    {0x2212, 0xFF0D},  // MINUS SIGN, FULLWIDTH HYPHEN-MINUS
    {0x2014, 0x2015},  // EM DASH, HORIZONTAL BAR
    {0x00A2, 0xFFE0},  // CENT SIGN, FULLWIDTH CENT SIGN
    {0x00A3, 0xFFE1},  // POUND SIGN, FULLWIDTH POUND SIGN
    {0x00AC, 0xFFE2},  // NOT SIGN, FULLWIDTH NOT SIGN
    {0x2016, 0x2225},  // DOUBLE VERTICAL LINE, PARALLEL TO
};

}  // namespace

const Cp932Table& Cp932Table::get() {
  static const Cp932Table* table = new Cp932Table();  // lives until the process ends
  return *table;
}

Cp932Table::Cp932Table() : fromUnicode_(0x10000, kNone), toUnicode_(0x10000, 0) {
  Iconv decode("UCS-4LE", "CP932");
  Iconv encode("CP932", "UCS-4LE");
  if (!decode.ok() || !encode.ok()) return;  // nothing but the replacement then

  std::vector<uint16_t> codes;
  for (unsigned b = 0; b < 0x100; ++b) {
    if (!isSjisLeadByte(static_cast<unsigned char>(b))) codes.push_back(static_cast<uint16_t>(b));
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isSjisLeadByte(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (isSjisTrailByte(static_cast<unsigned char>(trail))) codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
    }
  }
  std::string in, out;
  for (uint16_t code : codes) {
    in.clear();
    append(code, &in);
    if (!decode.convert(in, &out) || out.size() != 4) continue;
    char32_t c = 0;
    for (int i = 3; i >= 0; --i) c = c << 8 | static_cast<unsigned char>(out[i]);
    if (c == 0 && code != 0) continue;
    toUnicode_[code] = c;
    if (c >= fromUnicode_.size() || fromUnicode_[c] != kNone) continue;
    // The converter's own choice among the codes of one character.
    std::string back;
    uint16_t preferred = code;
    if (encode.convert(ucs4(c), &back) && !back.empty() && back.size() <= 2) {
      preferred = back.size() == 1 ? static_cast<unsigned char>(back[0])
                                   : static_cast<uint16_t>(static_cast<unsigned char>(back[0]) << 8 |
                                                           static_cast<unsigned char>(back[1]));
    }
    fromUnicode_[c] = preferred;
  }
  for (auto [variant, own] : kVariants) {
    if (fromUnicode_[variant] == kNone) fromUnicode_[variant] = fromUnicode_[own];
    if (fromUnicode_[own] == kNone) fromUnicode_[own] = fromUnicode_[variant];
  }
}

}  // namespace kobs
