// Scratch directories for tests.
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kobs::testing {

// Makes a uniquely named directory under the system's temporary path and removes it with its
// contents when the object goes. The members resolve names through file() and leave the reading
// and writing to the two host file functions, which work on whole files as raw bytes.
TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kobs-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so path_ can only be taken from tmpl afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; give write back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Adds to the existing bits, so 0555 becomes 0755. It happens before the iterator steps into a
    // directory, which needs those rights.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The walk visits only what is below path_, and removing its direct entries needs write
  // permission on path_ itself.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& contents) const { writeHostFile(file(name), contents); }
std::string TempDir::read(const std::string& name) const { return readHostFile(file(name)); }
bool TempDir::exists(const std::string& name) const { return ::access(file(name).c_str(), F_OK) == 0; }
void TempDir::makeDir(const std::string& name) const { std::filesystem::create_directories(file(name)); }

// A file that cannot be opened gives the empty string, the same as an empty file.
std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeHostFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

}  // namespace kobs::testing
