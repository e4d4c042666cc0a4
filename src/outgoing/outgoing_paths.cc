// File names of the upload queue (see outgoing_paths.h).
#include "outgoing/outgoing_paths.h"

#include <cstdio>

namespace kobs {

std::string messageFilePath(const Config& config, int32_t number) {
  char name[24];
  std::snprintf(name, sizeof name, "%05dupl", static_cast<int>(number));
  return config.uploadDir + name;
}

std::string compactionWorkPath(const Config& config) { return config.userDir + "upload.tmp"; }

}  // namespace kobs
