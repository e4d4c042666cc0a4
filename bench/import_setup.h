// The work directory of an import benchmark: the store's directories, a kobs.cfg that
// names them and the announcement header, the two registered users the mails go to, and
// the generated log (bench.log). Shared by the benchmarks that import that log.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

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

}  // namespace kobs::bench
