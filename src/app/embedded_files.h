// Files that the program carries inside itself, so that `kobs --init` can lay out a working
// directory wherever kobs was installed: the help files and the commented sample kobs.cfg.
// The build generates their table from help/*.hlp and doc/kobs.cfg of the source tree.
#pragma once

#include <string_view>
#include <vector>

namespace kobs {

struct EmbeddedFile {
  std::string_view name;   // file name, no directory
  std::string_view bytes;  // its contents as they are in the source tree
};

const std::vector<EmbeddedFile>& embeddedFiles();

}  // namespace kobs
