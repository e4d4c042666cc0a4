// The work directory of an import benchmark: the store's directories, a kobs.cfg that
// names them and the announcement header, the two registered users the mails go to, and
// the generated log (bench.log). Shared by the benchmarks that import that log.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "log_generator.h"

namespace kobs::bench {

inline bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A user file line: ID, handle, password field (blank: no password) and settings stem.
inline std::string userRecord(const std::string& id, const std::string& stem) {
  auto pad = [](std::string s, size_t w) { return s.append(w - s.size(), ' '); };
  return pad(id, 8) + ' ' + pad("bench user", 18) + " " + pad("", 18) + " " + pad(stem, 33) + "\r\n";
}

// Fills `work` (an existing directory) for an import of a log of the given shape.
inline bool prepareImportDirectory(const std::string& work, const LogShape& shape, LogFigures* figures) {
  for (const char* d : {"log", "usr", "upl", "tmp", "prf", "mcr"}) mkdir((work + "/" + d).c_str(), 0755);
  std::string cfg = "#log\r\nlog\\\r\n#usr\r\nusr\\\r\n#upl\r\nupl\\\r\n#tmp\r\ntmp\\\r\n#prf\r\nprf\\\r\n#mcr\r\nmcr\\\r\n"
                    "#ann\r\n" + LogGenerator::announceHeader() + "\r\n\r\n";
  if (!writeFile(work + "/kobs.cfg", cfg)) return false;
  if (!writeFile(work + "/usr/userfile.kob", userRecord(LogGenerator::userId(0), "usr\\bench001") +
                                                 userRecord(LogGenerator::userId(1), "usr\\bench002"))) {
    return false;
  }
  LogGenerator generator(shape);
  return generator.write(work + "/bench.log", figures);
}

// The same for the benchmark's own log at the given scale (1: the full log of more than
// 50 MB; the number of boards scales with it).
inline bool prepareImportDirectory(const std::string& work, double scale, LogFigures* figures) {
  LogShape shape;
  shape.boards = std::max(2, static_cast<int>(shape.boards * scale));
  return prepareImportDirectory(work, shape, figures);
}

struct Shape {
  const char* name;
  LogShape log;
};

// The shapes: the benchmark's own log first, then logs that stress one thing each.
inline std::vector<Shape> shapes() {
  std::vector<Shape> out;
  LogShape own;
  out.push_back({"benchmark log", own});
  LogShape busy;  // many short articles over many boards, mail, mostly ASCII
  busy.boards = 700;
  busy.basenotesPerBoard = 40;
  busy.maxResponses = 6;
  busy.textLines = 1;
  busy.mailBlocks = 700;
  busy.announceBlocks = 70;
  busy.asciiPercent = 90;
  out.push_back({"busy: short, ASCII, mail", busy});
  LogShape longer;
  longer.boards = 40;
  longer.basenotesPerBoard = 40;
  longer.maxResponses = 4;
  longer.textLines = 120;
  out.push_back({"long articles", longer});
  LogShape ascii;
  ascii.boards = 60;
  ascii.asciiPercent = 100;
  out.push_back({"all ASCII", ascii});
  LogShape kanji;
  kanji.boards = 60;
  kanji.asciiPercent = 0;
  out.push_back({"no ASCII", kanji});
  LogShape mail;
  mail.boards = 800;
  mail.basenotesPerBoard = 3;
  mail.maxResponses = 2;
  mail.mailBlocks = 800;
  mail.announceBlocks = 0;
  mail.asciiPercent = 50;
  out.push_back({"mostly mail", mail});
  LogShape boards;
  boards.boards = 999;
  boards.basenotesPerBoard = 12;
  boards.maxResponses = 3;
  boards.textLines = 3;
  boards.mailBlocks = 0;
  boards.announceBlocks = 0;
  out.push_back({"999 boards", boards});
  return out;
}

}  // namespace kobs::bench
