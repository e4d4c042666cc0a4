// A sample log and the forms archivists keep such logs in: other line ends, EUC-JP,
// ISO-2022-JP, UTF-8 (with or without a byte-order mark) and gzip. The forms are made
// here independently of the program: by the C library's converters, by zlib, and (for
// ISO-2022-JP, which those converters cannot write for half-width katakana and NEC row
// 13) by the arithmetic inverse of the Shift-JIS mapping.
#pragma once

#include <iconv.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "import/import_fixture.h"

namespace kobs::testing {

// Shift-JIS pieces of the sample's texts.
inline const std::string kHiragana = "\x82\xA0\x82\xA2\x82\xA4";  // あいう
inline const std::string kKanji = "\x8A\xBF\x8E\x9A";             // 漢字
inline const std::string kHalfWidth = "\xB1\xBD\xB7\xB0\xC8\xAF\xC4";  // ｱｽｷｰﾈｯﾄ
inline const std::string kRow13 = "\x87\x40\x87\x54\x87\x5F\x87\x8D\x87\x94";  // ①Ⅰ㍉㈱∑
// The signs whose Unicode forms differ between converters: ～ − ¢ £ ¬ ∥ ―
inline const std::string kVariantSigns = "\x81\x60\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x61\x81\x5C";
inline const std::string kAnnHeader = "Secretariat news (ann.news)";

// The sample: a basenote (blank-led header) and a response (plain header) with Japanese
// texts, a mail listing with its mail, a mail in the separator form, and an
// announcement. With #reg off the listing's mail is stored, with #reg on the separator
// mail. Shift-JIS with CR LF, as captured.
inline std::string sampleLog() {
  Screen basenote;
  basenote.number = 7;
  basenote.boardTitle = "Chat " + kKanji;
  basenote.title = "Hello " + kHiragana;
  basenote.handle = kHiragana;
  basenote.text = {"first " + kKanji + kHiragana, kHalfWidth + " and " + kRow13, kVariantSigns, ""};
  basenote.sized();
  Screen response = basenote;
  response.blankLed = false;
  response.response = 1;
  response.author = "xyz98765";
  response.handle = "Hanako";
  response.text = {kRow13 + kHalfWidth, "second line"};
  response.sized();

  // " 番号 差出人   差出日時         行数/サイズ タイトル"
  const std::string listHeader =
      " \x94\xD4\x8D\x86 \x8D\xB7\x8Fo\x90l   \x8D\xB7\x8Fo\x93\xFA\x8E\x9E         "
      "\x8Ds\x90\x94/\x83T\x83\x43\x83Y \x83^\x83\x43\x83g\x83\x8B";
  const std::string mailNumber = "\x83\x81\x81[\x83\x8B\x94\xD4\x8D\x86";  // メール番号
  std::vector<std::string> mail = {"From abcd1234 Tue Mar 07 22:15:09 1995", "From: abcd1234 (" + kHiragana + ")",
                                   "To: user0001", "Subject: " + kKanji, "", "mail " + kHalfWidth + kRow13};
  long mailSize = 0;
  std::string mailText;
  for (const std::string& l : mail) {
    mailSize += static_cast<long>(l.size()) + 1;
    mailText += l + "\r\n";
  }
  char listLine[128];
  std::snprintf(listLine, sizeof listLine, "   1  abcd1234   95/03/07 22:15    1/%7ld subject", mailSize);

  std::string announceText = kKanji + kHalfWidth + "\r\n";
  std::string log = "Welcome " + kHiragana + "\r\n" + basenote.render() + response.render();
  log += listHeader + "\r\n" + listLine + "\r\n\r\n" + mailNumber + " 1\r\n" + mailText + "MENU>>\r\n";
  log += mailText + "MENU>>\r\n";
  log += "== " + kAnnHeader + "\r\n" + "[ ANNOUNCE 1 ]\r\nTitle: " + kKanji + "\r\nBytes: " +
         std::to_string(announceText.size() - 1) + "  Date: 1995/03/07 10:23\r\n" + announceText;
  return log + "MENU>> bye\r\n";
}

// Converts all of text with the C library's converter; empty when it refuses any of it.
inline std::string convertWithIconv(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - outLeft);
  return out;
}

// Shift-JIS to ISO-2022-JP: ESC $ B for Kanji pairs, ESC ( I for half-width katakana,
// ESC ( B back to ASCII before every other byte and at the end.
inline std::string sjisToJis(const std::string& sjis) {
  enum { kAscii, kKanji, kKana } mode = kAscii;
  std::string out;
  auto to = [&](int m, const char* esc) {
    if (mode != m) out += esc;
    mode = static_cast<decltype(mode)>(m);
  };
  for (size_t i = 0; i < sjis.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(sjis[i]);
    if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < sjis.size()) {
      unsigned char t = static_cast<unsigned char>(sjis[++i]);
      int row = (b <= 0x9F ? b - 0x71 : b - 0xB1) * 2 + 1;
      int cell;
      if (t >= 0x9F) {
        ++row;
        cell = t - 0x7E;
      } else {
        cell = t >= 0x80 ? t - 0x20 : t - 0x1F;
      }
      to(kKanji, "\x1b$B");
      out += static_cast<char>(row);
      out += static_cast<char>(cell);
    } else if (b >= 0xA1 && b <= 0xDF) {
      to(kKana, "\x1b(I");
      out += static_cast<char>(b - 0x80);
    } else {
      to(kAscii, "\x1b(B");
      out += static_cast<char>(b);
    }
  }
  to(kAscii, "\x1b(B");
  return out;
}

// CR LF line ends to LF alone, or to CR alone.
inline std::string withLineEnds(const std::string& crlf, const std::string& end) {
  std::string out;
  for (size_t i = 0; i < crlf.size(); ++i) {
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') {
      out += end;
      ++i;
    } else {
      out += crlf[i];
    }
  }
  return out;
}

// The gzip file of the bytes.
inline std::string gzipped(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A log of many different articles on one board, for cuts and faults in the middle.
inline std::string longLog(int articles) {
  std::string log;
  for (int n = 1; n <= articles; ++n) {
    Screen s;
    s.number = n;
    s.title = "Article " + std::to_string(n);
    for (int k = 0; k < 8; ++k) s.text.push_back("line " + std::to_string(n * 31 + k * 7919) + " " + kKanji + kHiragana);
    s.sized();
    log += s.render();
  }
  return log;
}

}  // namespace kobs::testing
