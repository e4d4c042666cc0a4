// Files and directories in memory (see memory_env.h).
//
// Must stay true: a node's key is the key of its parent, '/', and the key of its name, so
// the entries of one directory lie together in the ordered map; a file's bytes belong to
// its Data, shared by the node and every open File, so that a rename or a removal leaves
// open files working.
#include "platform/memory_env.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/dos_path.h"
#include "text/sjis.h"

namespace kobs {

struct MemoryEnv::Data {
  std::mutex mutex;
  std::string bytes;
};

struct MemoryEnv::Node {
  std::string name;            // the last component, as created
  std::shared_ptr<Data> data;  // null for a directory
  bool isDirectory() const { return data == nullptr; }
};

class MemoryEnv::MemoryFile final : public File {
 public:
  MemoryFile(std::shared_ptr<Data> data, bool writable, std::string path)
      : data_(std::move(data)), writable_(writable), path_(std::move(path)) {}

  Status readAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    std::lock_guard<std::mutex> hold(data_->mutex);
    const std::string& bytes = data_->bytes;
    *got = offset >= bytes.size() ? 0 : static_cast<size_t>(std::min<uint64_t>(n, bytes.size() - offset));
    if (*got > 0) std::memcpy(buf, bytes.data() + offset, *got);
    return Status::ok();
  }

  Status writeAt(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return Status::error(EBADF, "write " + path_);
    std::lock_guard<std::mutex> hold(data_->mutex);
    std::string& bytes = data_->bytes;
    if (bytes.size() < offset + n) bytes.resize(static_cast<size_t>(offset + n), '\0');
    if (n > 0) std::memcpy(bytes.data() + offset, buf, n);
    return Status::ok();
  }

  Status size(uint64_t* bytes) override {
    std::lock_guard<std::mutex> hold(data_->mutex);
    *bytes = data_->bytes.size();
    return Status::ok();
  }

  Status truncate(uint64_t bytes) override {
    if (!writable_) return Status::error(EBADF, "truncate " + path_);
    std::lock_guard<std::mutex> hold(data_->mutex);
    data_->bytes.resize(static_cast<size_t>(bytes), '\0');
    return Status::ok();
  }

  Status sync() override { return Status::ok(); }

 private:
  std::shared_ptr<Data> data_;
  bool writable_;
  std::string path_;
};

class MemoryEnv::MemoryLock final : public FileLock {
 public:
  MemoryLock(MemoryEnv& env, std::string key) : env_(env), key_(std::move(key)) {}
  ~MemoryLock() override {
    std::lock_guard<std::mutex> hold(env_.mutex_);
    env_.locks_.erase(key_);
  }

 private:
  MemoryEnv& env_;
  std::string key_;
};

MemoryEnv::MemoryEnv() {
  time_.year = 1995;
  time_.month = 3;
  time_.day = 8;
  time_.weekday = 3;
}

MemoryEnv::~MemoryEnv() = default;

std::string MemoryEnv::keyOf(const std::string& path, std::string* lastName) {
  // One pass over the path, without a copy of it: every open of a file comes here.
  std::string key;
  key.reserve(path.size() + 1);
  size_t last = 0;  // where the last component starts in path
  size_t lastLength = 0;
  bool climbed = false;
  size_t i = 0;
  while (i < path.size()) {
    size_t start = i;
    size_t componentStart = key.size();
    key.push_back('/');
    while (i < path.size() && path[i] != '\\' && path[i] != '/') {
      unsigned char c = static_cast<unsigned char>(path[i]);
      if (isSjisLeadByte(c) && i + 1 < path.size()) {
        key.push_back(path[i]);
        key.push_back(path[i + 1]);  // a trail byte, even '\\', stays as it is
        i += 2;
      } else {
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : path[i]);
        ++i;
      }
    }
    std::string_view component = std::string_view(key).substr(componentStart + 1);
    if (component.empty() || component == ".") {
      key.resize(componentStart);
    } else if (component == "..") {
      key.resize(componentStart);
      key.resize(parentKey(key).size());
      climbed = true;
    } else {
      last = start;
      lastLength = i - start;
    }
    ++i;  // the separator
  }
  if (lastName && climbed) {
    // Rare: the last name is the one ".." came back to.
    std::vector<std::string> names;
    std::string host = dosToHostSeparators(path);
    for (size_t from = 0; from <= host.size();) {
      size_t to = std::min(host.find('/', from), host.size());
      std::string name = host.substr(from, to - from);
      if (name == "..") {
        if (!names.empty()) names.pop_back();
      } else if (!name.empty() && name != ".") {
        names.push_back(name);
      }
      from = to + 1;
    }
    *lastName = names.empty() ? std::string() : names.back();
  } else if (lastName) {
    *lastName = key.empty() ? std::string() : path.substr(last, lastLength);
  }
  return key;
}

std::string MemoryEnv::parentKey(const std::string& key) { return key.substr(0, key.rfind('/')); }

bool MemoryEnv::hasDirectory(const std::string& key) const {
  if (key.empty()) return true;  // the root
  auto it = nodes_.find(key);
  return it != nodes_.end() && it->second.isDirectory();
}

Status MemoryEnv::openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  std::string name;
  std::string key = keyOf(path, &name);
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = nodes_.find(key);
  if (key.empty() || (it != nodes_.end() && it->second.isDirectory())) {
    return Status::error(EISDIR, "open " + path + ": is a directory");
  }
  const bool createNew = mode == OpenMode::kCreateNew || mode == OpenMode::kCreateNewMissing;
  if (it != nodes_.end() && createNew) return Status::error(EEXIST, "open " + path);
  if (it == nodes_.end()) {
    if (mode == OpenMode::kRead || mode == OpenMode::kReadWrite) return Status::error(ENOENT, "open " + path);
    if (!hasDirectory(parentKey(key))) return Status::error(ENOENT, "open " + path);
    it = nodes_.emplace(key, Node{name, std::make_shared<Data>()}).first;
  } else if (mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateMissing) {
    std::lock_guard<std::mutex> holdData(it->second.data->mutex);
    it->second.data->bytes.clear();
  }
  *file = std::make_unique<MemoryFile>(it->second.data, mode != OpenMode::kRead, path);
  return Status::ok();
}

Status MemoryEnv::removeFile(const std::string& path) {
  std::string key = keyOf(path, nullptr);
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = nodes_.find(key);
  if (key.empty() || it == nodes_.end()) return Status::error(ENOENT, "remove " + path);
  if (it->second.isDirectory()) return Status::error(EISDIR, "remove " + path);
  nodes_.erase(it);
  return Status::ok();
}

Status MemoryEnv::renameFile(const std::string& from, const std::string& to) {
  std::string toName;
  std::string fromKey = keyOf(from, nullptr), toKey = keyOf(to, &toName);
  std::lock_guard<std::mutex> hold(mutex_);
  auto source = nodes_.find(fromKey);
  if (fromKey.empty() || source == nodes_.end()) return Status::error(ENOENT, "rename " + from + " to " + to);
  // Directories are never renamed by the program.
  if (source->second.isDirectory()) return Status::error(EPERM, "rename " + from + " to " + to);
  if (!hasDirectory(parentKey(toKey))) return Status::error(ENOENT, "rename " + from + " to " + to);
  if (fromKey == toKey) {
    source->second.name = toName;
    return Status::ok();
  }
  auto target = nodes_.find(toKey);
  if (toKey.empty() || (target != nodes_.end() && target->second.isDirectory())) {
    return Status::error(EISDIR, "rename " + from + " to " + to);
  }
  // A file replaced keeps its name as the host's lookup finds it, whatever case `to` gives.
  Node moved{target != nodes_.end() ? target->second.name : toName, source->second.data};
  nodes_.erase(source);
  nodes_[toKey] = std::move(moved);
  return Status::ok();
}

bool MemoryEnv::fileExists(const std::string& path) {
  std::string key = keyOf(path, nullptr);
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = nodes_.find(key);
  return it != nodes_.end() && !it->second.isDirectory();
}

bool MemoryEnv::anyFileMatches(const std::string& pattern) {
  size_t sep = lastPathSeparator(pattern);
  std::string namePart = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
  if (namePart.find_first_of("*?") == std::string::npos) return fileExists(pattern);
  std::string dirKey = keyOf(sep == std::string::npos ? std::string() : pattern.substr(0, sep + 1), nullptr);
  std::string prefix = dirKey + "/";
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    bool inThisDirectory = it->first.find('/', prefix.size()) == std::string::npos;
    if (inThisDirectory && !it->second.isDirectory() && wildcardMatch(namePart, it->second.name)) return true;
  }
  return false;
}

Status MemoryEnv::createDirectory(const std::string& path) {
  std::string name;
  std::string key = keyOf(path, &name);
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = nodes_.find(key);
  if (key.empty() || it != nodes_.end()) {
    // As mkdir: a directory that is there already will do, a file of that name will not.
    if (key.empty() || it->second.isDirectory()) return Status::ok();
    return Status::error(EEXIST, "mkdir " + path);
  }
  if (!hasDirectory(parentKey(key))) return Status::error(ENOENT, "mkdir " + path);
  nodes_.emplace(key, Node{name, nullptr});
  return Status::ok();
}

Status MemoryEnv::createDirectories(const std::string& path) {
  std::string host = dosToHostSeparators(path);
  for (size_t slash = host.find('/', 1); slash != std::string::npos; slash = host.find('/', slash + 1)) {
    if (Status st = createDirectory(host.substr(0, slash)); !st) return st;
  }
  return createDirectory(host);
}

Status MemoryEnv::lockFile(const std::string& path, std::unique_ptr<FileLock>* lock) {
  std::unique_ptr<File> file;
  if (Status st = openFile(path, OpenMode::kReadWriteCreate, &file); !st) return st;
  std::string key = keyOf(path, nullptr);
  std::lock_guard<std::mutex> hold(mutex_);
  if (!locks_.insert(key).second) return Status::error(EWOULDBLOCK, "lock " + path);
  *lock = std::make_unique<MemoryLock>(*this, key);
  return Status::ok();
}

int MemoryEnv::runCommand(const std::string&) { return -1; }

LocalTime MemoryEnv::localTime() {
  std::lock_guard<std::mutex> hold(mutex_);
  return time_;
}

void MemoryEnv::setLocalTime(const LocalTime& time) {
  std::lock_guard<std::mutex> hold(mutex_);
  time_ = time;
}

std::string MemoryEnv::environmentVariable(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = environment_.find(name);
  return it == environment_.end() ? std::string() : it->second;
}

void MemoryEnv::setEnvironmentVariable(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> hold(mutex_);
  environment_[name] = value;
}

std::string MemoryEnv::executablePath() { return "/bin/kobs"; }

bool MemoryEnv::readFile(const std::string& path, std::string* contents) {
  std::string key = keyOf(path, nullptr);
  std::shared_ptr<Data> data;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = nodes_.find(key);
    if (it == nodes_.end() || it->second.isDirectory()) return false;
    data = it->second.data;
  }
  std::lock_guard<std::mutex> hold(data->mutex);
  *contents = data->bytes;
  return true;
}

std::vector<std::string> MemoryEnv::listDirectory(const std::string& path) {
  std::string prefix = keyOf(path, nullptr) + "/";
  std::vector<std::string> names;
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    if (it->first.find('/', prefix.size()) == std::string::npos) names.push_back(it->second.name);
  }
  return names;
}

}  // namespace kobs
