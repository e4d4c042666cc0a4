// A generator of captured session logs for benchmarks and demos: many boards visited one
// after the other, each with basenotes and their responses in both header forms, mail
// listings with their mails, and announcement items - all valid Shift-JIS (code page 932),
// with the "Bytes:" values that make every text complete. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kobs::bench {

struct LogShape {
  int boards = 120;
  int basenotesPerBoard = 180;
  int maxResponses = 8;       // responses per basenote: 0 .. maxResponses
  int textLines = 7;          // average lines of text per article
  int mailBlocks = 20;        // listings of 10 mails each (at most one after each board)
  int announceBlocks = 10;    // announcement board visits of 20 items each
  int asciiPercent = 20;      // share of ASCII characters in the texts; the rest kana and kanji
  uint64_t seed = 12345;
};

struct LogFigures {
  int64_t bytes = 0;
  int64_t articles = 0;
  int64_t mails = 0;
  int64_t announcements = 0;
  int boards = 0;
};

class LogGenerator {
 public:
  explicit LogGenerator(const LogShape& shape) : shape_(shape), state_(shape.seed) {}

  // Writes the log to the file; false when it cannot be written.
  bool write(const std::string& path, LogFigures* figures);

  // The "#ann" header line the announcement blocks use (for the kobs.cfg of a run).
  static std::string announceHeader() { return "Secretariat announcements (ann.secretariat)"; }
  // The registered users that the mails are addressed to.
  static const char* userId(int i) { return i == 0 ? "bench001" : "bench002"; }

 private:
  uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  std::string textLine();
  // The text cut to at most n bytes, never inside a double-byte character.
  static std::string cut(const std::string& s, size_t n) {
    size_t i = 0;
    while (i < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      size_t w = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
      if (i + w > n) break;
      i += w;
    }
    return s.substr(0, i);
  }
  void put(const std::string& line) {
    out_ += line;
    out_ += "\r\n";
  }
  bool flush(FILE* f, bool all);

  LogShape shape_;
  uint64_t state_;
  std::string out_;
  LogFigures figures_;
};

inline std::string LogGenerator::textLine() {
  std::string s;
  int n = 20 + below(25);  // characters
  for (int i = 0; i < n; ++i) {
    if (below(100) < shape_.asciiPercent) {
      s += static_cast<char>('a' + below(26));
      if (below(3) == 0) s += ' ';
      continue;
    }
    int kind = below(8);
    if (kind < 3) {
      s += static_cast<char>(0x82);
      s += static_cast<char>(0x9F + below(0xF1 - 0x9F + 1));  // hiragana
    } else if (kind < 5) {
      s += static_cast<char>(0x83);
      s += static_cast<char>(0x40 + below(0x7E - 0x40 + 1));  // katakana
    } else {
      s += static_cast<char>(0x89 + below(0x97 - 0x89 + 1));  // kanji of the first level
      int t = below(188);
      s += static_cast<char>(t < 63 ? 0x40 + t : 0x80 + (t - 63));
    }
  }
  return s;
}

inline bool LogGenerator::flush(FILE* f, bool all) {
  if (!all && out_.size() < (1u << 20)) return true;
  bool ok = std::fwrite(out_.data(), 1, out_.size(), f) == out_.size();
  figures_.bytes += static_cast<int64_t>(out_.size());
  out_.clear();
  return ok;
}

inline bool LogGenerator::write(const std::string& path, LogFigures* figures) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  figures_ = LogFigures();
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string prompt = "\x91\xB1\x82\xAB\x82\xF0\x95\\\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x82\xA9[y/n/c]? ";
  const std::string listHeader =
      " \x94\xD4\x8D\x86 \x8D\xB7\x8Fo\x90l   \x8D\xB7\x8Fo\x93\xFA\x8E\x9E         "
      "\x8Ds\x90\x94/\x83T\x83\x43\x83Y \x83^\x83\x43\x83g\x83\x8B";
  const std::string mailNumber = "\x83\x81\x81[\x83\x8B\x94\xD4\x8D\x86";
  char buf[512];
  auto every = [&](int blocks) { return blocks == 0 ? 0 : blocks >= shape_.boards ? 1 : shape_.boards / blocks + 1; };
  int mailEvery = every(shape_.mailBlocks);
  int annEvery = every(shape_.announceBlocks);
  int itemNumber = 0;

  for (int b = 0; b < shape_.boards; ++b) {
    bool plain = b % 4 == 3;  // every fourth board in the plain header form
    std::string boardTitle = "\x83p\x83\\\x83R\x83\x93 board " + std::to_string(b);
    std::string boardName = "pc" + std::to_string(b) + ".topic" + std::to_string(b % 7);
    ++figures_.boards;
    for (int n = 1; n <= shape_.basenotesPerBoard; ++n) {
      int responses = below(shape_.maxResponses + 1);
      for (int r = 0; r <= responses; ++r) {
        put(std::string(plain ? "Note " : " Note ") + std::to_string(n) + "  " + boardTitle + " (" + boardName + ")");
        put(r == 0 ? std::string("[ BASENOTE ]") : "[ RESPONSE: " + std::to_string(r) + " ]");
        put("Title: " + cut(textLine(), 40) + " " + std::to_string(n));
        std::string text;
        int lines = 1 + below(2 * shape_.textLines - 1);
        int64_t size = 0;
        for (int i = 0; i < lines; ++i) {
          // The service's pager prompt breaks some texts; it is no part of the article, so
          // the "Bytes:" value leaves it out.
          if (i == lines / 2 && below(8) == 0) text += prompt + "\r\n";
          std::string l = textLine();
          text += l + "\r\n";
          size += static_cast<int64_t>(l.size()) + (plain ? 2 : 1);
        }
        if (plain) size -= 2;
        int hour = 1 + below(12), minute = below(60);
        std::snprintf(buf, sizeof buf, "Bytes: %lld  Date: %d:%02d%s %02d/%02d/95  Author: user%04d (handle%d)",
                      static_cast<long long>(size), hour, minute, below(2) ? "pm" : "am", 1 + (n + r) % 12,
                      1 + r % 28, (n * 7 + r) % 10000, r);
        put(buf);
        out_ += text;
        put("");
        ++figures_.articles;
        if (!flush(f, false)) return false;
      }
    }
    put("MENU>>");

    if (mailEvery && b % mailEvery == 0) {
      std::vector<std::string> mails;
      std::vector<int64_t> sizes;
      for (int m = 0; m < 10; ++m) {
        std::string mail;
        int64_t size = 0;
        // The listing's size counts each line as the capture does, trimmed, plus one: a
        // line is written without its trailing blanks, so that text and size agree.
        auto line = [&](std::string l) {
          while (!l.empty() && static_cast<unsigned char>(l.back()) <= 0x20) l.pop_back();
          mail += l + "\r\n";
          size += static_cast<int64_t>(l.size()) + 1;
        };
        std::snprintf(buf, sizeof buf, "From sender%02d %s %s %02d %02d:%02d:%02d 1995", m, "Tue", kMonths[m % 12],
                      1 + m, m, m * 5, m);
        line(buf);
        line("From: sender" + std::to_string(m) + " (Sender " + std::to_string(m) + ")");
        line(std::string("To: ") + userId(m % 2) + (m % 3 == 0 ? std::string(", ") + userId(1 - m % 2) : ""));
        line("Subject: mail " + std::to_string(m));
        line("");
        for (int i = 0; i < 5; ++i) line(textLine());
        mails.push_back(mail);
        sizes.push_back(size);
      }
      put(listHeader);
      for (int m = 0; m < 10; ++m) {
        std::snprintf(buf, sizeof buf, "  %2d  sender%02d   95/03/07 22:15    1/%7lld subject", m + 1, m,
                      static_cast<long long>(sizes[m]));
        put(buf);
      }
      put("");
      for (int m = 0; m < 10; ++m) {
        put(mailNumber + " " + std::to_string(m + 1));
        out_ += mails[m];
        ++figures_.mails;
      }
      put("MENU>>");
    }

    if (annEvery && b % annEvery == 0) {
      put("== " + announceHeader());
      for (int i = 0; i < 20; ++i) {
        ++itemNumber;
        std::string text;
        int64_t size = 0;
        for (int l = 0; l < 4; ++l) {
          std::string t = textLine();
          text += t + "\r\n";
          size += static_cast<int64_t>(t.size()) + 1;
        }
        put(std::string(i % 2 ? "[ NEWS " : "[ ANNOUNCE ") + std::to_string(itemNumber) + " ]");
        put("Title: item " + std::to_string(itemNumber));
        std::snprintf(buf, sizeof buf, "Bytes: %lld  Date: 1995/%02d/%02d 10:%02d", static_cast<long long>(size),
                      1 + i % 12, 1 + i, i);
        put(buf);
        out_ += text;
        ++figures_.announcements;
      }
      put("MENU>>");
    }
    if (!flush(f, false)) return false;
  }
  bool ok = flush(f, true);
  ok = std::fclose(f) == 0 && ok;
  *figures = figures_;
  return ok;
}

}  // namespace kobs::bench
