// Fuzzes the settings reader: any bytes as kobs.cfg must leave every setting within its
// size, and never read or write outside what was read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/support/memory_file.h"
#include "config/config_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kobs::testing::MemoryFile file(std::string(reinterpret_cast<const char*>(data), size));
  kobs::Config config;
  kobs::readSettingsFrom(file, &config);
  // A directory keeps 39 bytes and gets its separator when it lacks one.
  bool ok = config.logDir.size() <= 40 && config.editor.size() <= 39 && config.closingTemplate.size() <= 99 &&
            config.announcementHeaders.size() <= 50 && config.pageHeight >= 5 && config.maxArticleBytes >= 0;
  for (const std::string& s : config.quoting) ok = ok && s.size() <= 99;
  for (const std::string& s : config.announcementHeaders) ok = ok && s.size() <= 79;
  if (!ok) std::abort();
  return 0;
}
