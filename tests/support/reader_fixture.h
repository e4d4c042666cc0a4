// Pieces shared by the tests of the reader and the upload queue: the read-mark and user
// file lines built from their layouts, and scratch working directories behind a Config.
#pragma once

#include <cstdio>
#include <string>

#include "config/config.h"
#include "support/temp_dir.h"

namespace kobs::testing {

// A read-mark record: board name (36), blank, basenote (6 digits), blank, value (6
// digits), CR LF.
inline std::string readMarkLine(const std::string& board, long basenote, long value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-36s %06ld %06ld\r\n", board.c_str(), basenote, value);
  return buf;
}

// A user-file record with the empty password: id (8), mark, handle (18), blank, password
// field (18), blank, file stem (33), CR LF.
inline std::string userFileLine(const std::string& id, char mark, const std::string& handle, const std::string& stem) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-8s%c%-18s %-18s %-33s\r\n", id.c_str(), mark, handle.c_str(), "", stem.c_str());
  return buf;
}

// The store, user, upload, temporary and profile directories made in dir and named by the
// config, which then talks Shift-JIS to the terminal.
inline void useScratchWorkingDirs(const TempDir& dir, Config& config) {
  for (const char* d : {"log", "usr", "upl", "tmp", "prf"}) dir.makeDir(d);
  config.logDir = dir.prefix() + "log\\";
  config.userDir = dir.prefix() + "usr\\";
  config.uploadDir = dir.prefix() + "upl\\";
  config.tempDir = dir.prefix() + "tmp\\";
  config.profileDir = dir.prefix() + "prf\\";
  config.encoding = TerminalEncoding::kSjis;
}

}  // namespace kobs::testing
