// Files and directories in memory (see memory_env.h).
//
// Must stay true: the directories form a tree from root_, each directory owning its
// entries, named as created and kept in order of their names without regard to ASCII case
// in one array, so a lookup is one binary search per component with no copy of the path
// (on the names' first eight bytes folded into a number, kept in each entry, before whole
// names), and a file made or removed costs no allocation for its place in the directory
// (the entries behind it move along, cheap for the tens of files of a test's or a fuzz
// input's directory); a file's bytes belong to
// its Data, shared by its entry and every open File, so that a rename or a removal
// leaves open files working; a lock belongs to the file's Data, as a host lock belongs
// to the file and not to its name. A Data that nothing holds any more goes back, emptied
// but keeping its room, to the pool the next file's Data comes from: the files a fuzz
// input makes and its scene removes cost no allocation from one input to the next, and
// each input's allocations stay matched by its frees (the pool grows only with the most
// files ever there at once).
#include "platform/memory_env.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/dos_path.h"
#include "text/sjis.h"

namespace kobs {

namespace {

// The room a file's bytes have from the start: the store's files grow a record at a time,
// and every step of the way would be an allocation and a copy.
constexpr size_t kFirstCapacity = 1024;

}  // namespace

struct MemoryEnv::Data {
  explicit Data(std::shared_ptr<DataPool> from) : pool(std::move(from)) {}
  std::mutex mutex;
  std::string bytes;
  bool locked = false;  // guarded by the MemoryEnv's mutex_
  std::atomic<long> holders{0};  // the entry, the open Files and the lock that hold it
  std::shared_ptr<DataPool> pool;
};

// The bytes no file holds any more, emptied, for the files made next. It lives as long as
// the Env or any Data made by it, whichever is last.
struct MemoryEnv::DataPool {
  std::mutex mutex;
  std::vector<Data*> spare;  // owned
  bool envGone = false;      // then a Data let go is deleted

  Data* take(const std::shared_ptr<DataPool>& self) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      if (!spare.empty()) {
        Data* data = spare.back();
        spare.pop_back();
        return data;
      }
    }
    // Room for the first kilobyte from the start, so that a Data taken again never makes
    // it later (an input's allocation that its frees would not match).
    Data* data = new Data(self);
    data->bytes.reserve(kFirstCapacity);
    return data;
  }

  // The last holder of `data` is gone.
  static void letGo(Data* data) {
    std::shared_ptr<DataPool> pool = data->pool;
    {
      std::lock_guard<std::mutex> hold(pool->mutex);
      if (!pool->envGone) {
        data->bytes.clear();  // its room stays, for the next file's bytes
        data->locked = false;
        pool->spare.push_back(data);
        return;
      }
    }
    delete data;
  }

  // The Env is gone: the spares go, and so does every Data let go from now on.
  void close() {
    std::vector<Data*> gone;
    {
      std::lock_guard<std::mutex> hold(mutex);
      envGone = true;
      gone.swap(spare);
    }
    for (Data* data : gone) delete data;
  }
};

// A holder of a file's bytes, as a shared_ptr would be, but one whose last holder hands
// the bytes back to the pool instead of freeing them.
class MemoryEnv::DataRef {
 public:
  DataRef() = default;
  explicit DataRef(Data* data) : data_(data) {
    if (data_) data_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  DataRef(const DataRef& other) : DataRef(other.data_) {}
  DataRef(DataRef&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
  DataRef& operator=(DataRef other) noexcept {
    std::swap(data_, other.data_);
    return *this;
  }
  ~DataRef() {
    if (data_ && data_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) DataPool::letGo(data_);
  }
  Data* operator->() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  Data* data_ = nullptr;
};

struct MemoryEnv::Entry {
  std::string name;
  DataRef data;                          // a file's bytes; null for a directory
  std::unique_ptr<Directory> directory;  // a directory's entries; null for a file
  uint64_t key = 0;                      // nameKey(name), set when it joins a directory
  bool isDirectory() const { return directory != nullptr; }
};

struct MemoryEnv::Directory {
  explicit Directory(Directory* up) : parent(up ? up : this) {}
  Directory* parent;  // the root's is the root itself
  std::vector<Entry> entries;  // in compareDosNames order of their names, so of their keys

  // The entry of that name, or where it would stand; *found tells which.
  std::vector<Entry>::iterator locate(std::string_view name, bool* found);
  Entry* find(std::string_view name) {
    bool found = false;
    auto it = locate(name, &found);
    return found ? &*it : nullptr;
  }
  Entry* insert(Entry entry);
  void erase(const Entry* entry) { entries.erase(entries.begin() + (entry - entries.data())); }
};

namespace {

unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// The end of the path component that starts at `from`: the next separator, or the end.
// (Every lookup walks its path through here and compareDosNames: they read the bytes through
// a pointer, as a checked operator[] costs a call a byte in the fuzz build.)
size_t componentEnd(std::string_view path, size_t from) {
  const char* p = path.data();
  const size_t n = path.size();
  size_t i = from;
  while (i < n && p[i] != '\\' && p[i] != '/') {
    // A trail byte, even '\\', belongs to its character.
    i += isSjisLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < n ? 2 : 1;
  }
  return i;
}

// Eight ASCII bytes with their capital letters made small: a byte from 'A' on gains the
// high bit from adding 0x3F, a byte past 'Z' from adding 0x25 (no byte carries into the
// next, all being below 0x80), and a letter is one that gains it from the first alone.
uint64_t lowerAsciiWord(uint64_t w) {
  constexpr uint64_t kEach = 0x0101010101010101u;
  const uint64_t capital = ((w + 0x3F * kEach) & ~(w + 0x25 * kEach)) & (0x80 * kEach);
  return w | (capital >> 2);
}

// The order of two words' bytes as they stand in memory, first byte first.
bool wordBefore(uint64_t x, uint64_t y) {
  if constexpr (std::endian::native == std::endian::little) {
    x = __builtin_bswap64(x);
    y = __builtin_bswap64(y);
  }
  return x < y;
}

// The first eight bytes of a name as compareDosNames reads them, the first the most
// significant, zeros behind a shorter name: of two names, the one with the smaller key
// comes first, so a lookup compares whole names only with the names whose first eight
// bytes read alike. (A zero byte sorts as the end of a name does; names that differ only
// there have equal keys, and the whole names decide.)
uint64_t nameKey(std::string_view name) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
  uint64_t key = 0;
  if (name.size() >= 8) {
    std::memcpy(&key, p, 8);
    if (!(key & 0x8080808080808080u)) {
      key = lowerAsciiWord(key);
      return std::endian::native == std::endian::little ? __builtin_bswap64(key) : key;
    }
    key = 0;
  }
  const size_t n = std::min<size_t>(name.size(), 8);
  bool trail = false;
  for (size_t i = 0; i < 8; ++i) {
    unsigned char c = 0;
    if (i < n) {
      c = trail ? p[i] : asciiLower(p[i]);
      trail = !trail && isSjisLeadByte(c);
    }
    key = key << 8 | c;
  }
  return key;
}

// The order of two names as DOS compares them (<0, 0, >0): ASCII letters without regard
// to case, the trail byte of a double-byte character exactly, a name before the longer
// names it begins. Compared from byte `from` on: the bytes before it read alike in both
// and hold no lead byte.
int compareDosNames(std::string_view a, std::string_view b, size_t from) {
  // Both names have the same lead bytes up to the first difference (folding changes only
  // letters, and no letter is a lead byte), so one reading of the pairs serves both.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a.data());
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b.data());
  const size_t n = std::min(a.size(), b.size());
  size_t i = from;
  // Eight bytes at a time while both are ASCII: no lead byte there, so none of what
  // follows is a trail byte.
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, q + i, 8);
    if ((x | y) & 0x8080808080808080u) break;
    x = lowerAsciiWord(x);
    y = lowerAsciiWord(y);
    if (x != y) return wordBefore(x, y) ? -1 : 1;
  }
  bool trail = false;
  for (; i < n; ++i) {
    unsigned char x = trail ? p[i] : asciiLower(p[i]);
    unsigned char y = trail ? q[i] : asciiLower(q[i]);
    if (x != y) return x < y ? -1 : 1;
    trail = !trail && isSjisLeadByte(x);
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The same for two names of the same key.
int compareAlike(std::string_view a, std::string_view b, uint64_t key) {
  // Up to eight bytes each, all alike: the shorter comes first.
  if (a.size() <= 8 && b.size() <= 8) return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  // Eight ASCII bytes alike hold no lead byte: the rest compares from the ninth.
  const bool asciiHead = a.size() >= 8 && b.size() >= 8 && !(key & 0x8080808080808080u);
  return compareDosNames(a, b, asciiHead ? 8 : 0);
}

}  // namespace

std::vector<MemoryEnv::Entry>::iterator MemoryEnv::Directory::locate(std::string_view name, bool* found) {
  const uint64_t key = nameKey(name);
  auto it = std::lower_bound(entries.begin(), entries.end(), key, [](const Entry& e, uint64_t k) { return e.key < k; });
  for (; it != entries.end() && it->key == key; ++it) {
    const int order = compareAlike(it->name, name, key);
    if (order >= 0) {
      *found = order == 0;
      return it;
    }
  }
  *found = false;
  return it;
}

MemoryEnv::Entry* MemoryEnv::Directory::insert(Entry entry) {
  bool found = false;
  auto at = locate(entry.name, &found);
  entry.key = nameKey(entry.name);
  return &*entries.insert(at, std::move(entry));
}

class MemoryEnv::MemoryFile final : public File {
 public:

  MemoryFile(DataRef data, bool writable) : data_(std::move(data)), writable_(writable) {}

  Status readAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    std::lock_guard<std::mutex> hold(data_->mutex);
    const std::string& bytes = data_->bytes;
    *got = offset >= bytes.size() ? 0 : static_cast<size_t>(std::min<uint64_t>(n, bytes.size() - offset));
    if (*got > 0) std::memcpy(buf, bytes.data() + offset, *got);
    return Status::ok();
  }

  Status writeAt(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return Status::error(EBADF, "write to a file opened for reading");
    std::lock_guard<std::mutex> hold(data_->mutex);
    std::string& bytes = data_->bytes;
    if (offset == bytes.size()) {
      // Grows by doubling, as appends do, from the first kilobyte.
      bytes.append(static_cast<const char*>(buf), n);
      return Status::ok();
    }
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
    if (!writable_) return Status::error(EBADF, "truncate a file opened for reading");
    std::lock_guard<std::mutex> hold(data_->mutex);
    data_->bytes.resize(static_cast<size_t>(bytes), '\0');
    return Status::ok();
  }

  Status sync() override { return Status::ok(); }

 private:
  DataRef data_;
  bool writable_;
};

class MemoryEnv::MemoryLock final : public FileLock {
 public:
  MemoryLock(MemoryEnv& env, DataRef data) : env_(env), data_(std::move(data)) {}
  ~MemoryLock() override {
    std::lock_guard<std::mutex> hold(env_.mutex_);
    data_->locked = false;
  }

 private:
  MemoryEnv& env_;
  DataRef data_;
};

MemoryEnv::MemoryEnv() : pool_(std::make_shared<DataPool>()), root_(std::make_unique<Directory>(nullptr)) {
  time_.year = 1995;
  time_.month = 3;
  time_.day = 8;
  time_.weekday = 3;
}

MemoryEnv::~MemoryEnv() {
  // The files go first; what open Files still hold is deleted when they let it go.
  root_.reset();
  pool_->close();
}

bool MemoryEnv::findPlace(std::string_view path, Place* place) const {
  Directory* directory = root_.get();
  std::string_view pending;  // the last name met, not yet entered
  for (size_t from = 0; from < path.size();) {
    size_t end = componentEnd(path, from);
    const std::string_view name(path.data() + from, end - from);  // from <= end <= size
    from = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // Back over the name just met, or up from the directory reached.
      if (!pending.empty()) {
        pending = {};
      } else {
        directory = directory->parent;
      }
      continue;
    }
    if (!pending.empty()) {
      const Entry* entry = directory->find(pending);
      if (!entry || !entry->isDirectory()) return false;
      directory = entry->directory.get();
    }
    pending = name;
  }
  place->directory = directory;
  place->name = pending;
  return true;
}

MemoryEnv::Entry* MemoryEnv::entryAt(const Place& place) { return place.directory->find(place.name); }

MemoryEnv::Entry* MemoryEnv::addFile(const Place& place) {
  return place.directory->insert(Entry{std::string(place.name), DataRef(pool_->take(pool_)), nullptr});
}

MemoryEnv::Entry* MemoryEnv::addDirectory(const Place& place) {
  return place.directory->insert(Entry{std::string(place.name), DataRef(), std::make_unique<Directory>(place.directory)});
}

Status MemoryEnv::findFilePlace(const std::string& path, const char* verb, Place* place, Entry** entry) const {
  if (!findPlace(path, place)) return Status::error(ENOENT, std::string(verb) + " " + path);
  *entry = place->name.empty() ? nullptr : entryAt(*place);
  if (place->name.empty() || (*entry && (*entry)->isDirectory())) {
    return Status::error(EISDIR, std::string(verb) + " " + path + ": is a directory");
  }
  return Status::ok();
}

MemoryEnv::Directory* MemoryEnv::directoryAt(const Place& place) {
  if (place.name.empty()) return place.directory;
  Entry* entry = entryAt(place);
  return entry ? entry->directory.get() : nullptr;
}

Status MemoryEnv::openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  DataRef data;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    Place place;
    Entry* entry = nullptr;
    if (Status st = findFilePlace(path, "open", &place, &entry); !st) return st;
    const bool createNew = mode == OpenMode::kCreateNew || mode == OpenMode::kCreateNewMissing;
    if (entry && createNew) return Status::error(EEXIST, "open " + path);
    if (!entry) {
      if (mode == OpenMode::kRead || mode == OpenMode::kReadWrite) return Status::error(ENOENT, "open " + path);
      entry = addFile(place);
    } else if (mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateMissing) {
      std::lock_guard<std::mutex> holdData(entry->data->mutex);
      entry->data->bytes.clear();
    }
    data = entry->data;
  }
  *file = std::make_unique<MemoryFile>(std::move(data), mode != OpenMode::kRead);
  return Status::ok();
}

Status MemoryEnv::removeFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  if (!findPlace(path, &place)) return Status::error(ENOENT, "remove " + path);
  if (place.name.empty()) return Status::error(EISDIR, "remove " + path);
  const Entry* entry = entryAt(place);
  if (!entry) return Status::error(ENOENT, "remove " + path);
  if (entry->isDirectory()) return Status::error(EISDIR, "remove " + path);
  place.directory->erase(entry);
  return Status::ok();
}

Status MemoryEnv::renameFile(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place source, target;
  if (!findPlace(from, &source) || source.name.empty()) return Status::error(ENOENT, "rename " + from + " to " + to);
  Entry* moving = entryAt(source);
  if (!moving) return Status::error(ENOENT, "rename " + from + " to " + to);
  // Directories are never renamed by the program.
  if (moving->isDirectory()) return Status::error(EPERM, "rename " + from + " to " + to);
  if (!findPlace(to, &target)) return Status::error(ENOENT, "rename " + from + " to " + to);
  if (target.name.empty()) return Status::error(EISDIR, "rename " + from + " to " + to);
  Entry* replaced = entryAt(target);
  if (replaced && replaced->isDirectory()) return Status::error(EISDIR, "rename " + from + " to " + to);
  // The bytes move, untouched. A file replaced keeps its name as the host's lookup finds
  // it, whatever case `to` gives; the same file renamed to another case of its name takes
  // the case given (which leaves its place in the order as it was).
  if (replaced == moving) {
    moving->name.assign(target.name);
  } else if (replaced) {
    replaced->data = std::move(moving->data);
    source.directory->erase(moving);
  } else {
    Entry entry{std::string(target.name), std::move(moving->data), nullptr};
    source.directory->erase(moving);
    target.directory->insert(std::move(entry));
  }
  return Status::ok();
}

bool MemoryEnv::fileExists(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  if (!findPlace(path, &place) || place.name.empty()) return false;
  const Entry* entry = entryAt(place);
  return entry && !entry->isDirectory();
}

bool MemoryEnv::anyFileMatches(const std::string& pattern) {
  size_t sep = lastPathSeparator(pattern);
  std::string_view namePart = sep == std::string::npos ? std::string_view(pattern) : std::string_view(pattern).substr(sep + 1);
  if (namePart.find_first_of("*?") == std::string::npos) return fileExists(pattern);
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  if (!findPlace(std::string_view(pattern).substr(0, sep == std::string::npos ? 0 : sep + 1), &place)) return false;
  const Directory* directory = directoryAt(place);
  if (!directory) return false;
  for (const Entry& entry : directory->entries) {
    if (!entry.isDirectory() && wildcardMatch(namePart, entry.name)) return true;
  }
  return false;
}

Status MemoryEnv::createDirectory(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  if (!findPlace(path, &place)) return Status::error(ENOENT, "mkdir " + path);
  if (place.name.empty()) return Status::ok();  // the root, or a directory named by "." or ".."
  if (const Entry* entry = entryAt(place)) {
    // As mkdir: a directory that is there already will do, a file of that name will not.
    if (entry->isDirectory()) return Status::ok();
    return Status::error(EEXIST, "mkdir " + path);
  }
  addDirectory(place);
  return Status::ok();
}

Status MemoryEnv::createDirectories(const std::string& path) {
  for (size_t end = componentEnd(path, 0); end < path.size(); end = componentEnd(path, end + 1)) {
    if (end == 0) continue;  // the root
    if (Status st = createDirectory(path.substr(0, end)); !st) return st;
  }
  return createDirectory(path);
}

Status MemoryEnv::lockFile(const std::string& path, std::unique_ptr<FileLock>* lock) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  Entry* entry = nullptr;
  if (Status st = findFilePlace(path, "lock", &place, &entry); !st) return st;
  // The lock file is made as kReadWriteCreate opens it.
  if (!entry) entry = addFile(place);
  DataRef data = entry->data;
  if (data->locked) return Status::error(EWOULDBLOCK, "lock " + path);
  data->locked = true;
  *lock = std::make_unique<MemoryLock>(*this, std::move(data));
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

MemoryEnv::DataRef MemoryEnv::fileData(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  if (!findPlace(path, &place) || place.name.empty()) return DataRef();
  const Entry* entry = entryAt(place);
  if (!entry || entry->isDirectory()) return DataRef();
  return entry->data;
}

bool MemoryEnv::readFile(const std::string& path, std::string* contents) {
  DataRef data = fileData(path);
  if (!data) return false;
  std::lock_guard<std::mutex> hold(data->mutex);
  contents->assign(data->bytes);
  return true;
}

Status MemoryEnv::writeFile(const std::string& path, std::string_view contents) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  Entry* entry = nullptr;
  if (Status st = findFilePlace(path, "write", &place, &entry); !st) return st;
  if (!entry) entry = addFile(place);
  std::lock_guard<std::mutex> holdData(entry->data->mutex);
  entry->data->bytes.assign(contents);
  return Status::ok();
}

bool MemoryEnv::viewFile(const std::string& path, std::string_view* contents) {
  DataRef data = fileData(path);
  if (!data) return false;
  std::lock_guard<std::mutex> hold(data->mutex);
  *contents = data->bytes;
  return true;
}

Status MemoryEnv::removeFilesIn(const std::string& path, std::initializer_list<std::string_view> kept) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  Directory* directory = findPlace(path, &place) ? directoryAt(place) : nullptr;
  if (!directory) return Status::error(ENOENT, "remove the files in " + path);
  std::erase_if(directory->entries, [&](const Entry& entry) {
    return !entry.isDirectory() && std::none_of(kept.begin(), kept.end(), [&](std::string_view k) {
      return compareDosNames(entry.name, k, 0) == 0;
    });
  });
  return Status::ok();
}

size_t MemoryEnv::entryCount(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  const Directory* directory = findPlace(path, &place) ? directoryAt(place) : nullptr;
  return directory ? directory->entries.size() : 0;
}

std::vector<std::string> MemoryEnv::listDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::lock_guard<std::mutex> hold(mutex_);
  Place place;
  if (!findPlace(path, &place)) return names;
  const Directory* directory = directoryAt(place);
  if (!directory) return names;
  names.reserve(directory->entries.size());
  for (const Entry& entry : directory->entries) names.push_back(entry.name);
  return names;
}

}  // namespace kobs
