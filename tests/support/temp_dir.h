// A fresh directory for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

namespace kobs::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Host path of the directory, without a trailing slash.
  const std::string& path() const { return path_; }
  // Host path of a file inside it.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The directory as a DOS-style prefix for settings ("/tmp/kobs-x\\").
  std::string prefix() const { return path_ + "\\"; }

  void write(const std::string& name, const std::string& contents) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  void makeDir(const std::string& name) const;

 private:
  std::string path_;
};

// Host file helpers for tests.
std::string readHostFile(const std::string& path);
void writeHostFile(const std::string& path, const std::string& contents);

}  // namespace kobs::testing
