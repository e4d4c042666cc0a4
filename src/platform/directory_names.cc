// Kept names of host directories.
#include "platform/directory_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace kobs {

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// Whether the kept names of hostDir are those the directory holds now; they are read
// again when not. False when the directory cannot be read.
bool DirectoryNames::current(std::string_view hostDirView, Listing** listing) {
  // The caller holds mutex_. *listing ends up pointing into listings_ or at scratch_, so it is
  // good only while that lock is held.
  auto it = listings_.find(hostDirView);
  if (it != listings_.end() && it->second.trusted) {
    *listing = &it->second;
    return true;
  }
  const std::string hostDir(hostDirView);
  // Taken before the names are read, so that a change during the reading shows up against the
  // second stat below.
  struct stat before;
  if (::stat(hostDir.c_str(), &before) != 0) {
    if (it != listings_.end()) listings_.erase(it);
    return false;
  }
  const bool owned = owned_.count(hostDir) > 0;
  // Device and inode count too: another directory may have come under the same path with an equal
  // time.
  if (it != listings_.end() && it->second.device == before.st_dev && it->second.inode == before.st_ino &&
      sameTime(it->second.modified, before.st_mtim)) {
    // Names kept from before own() become trusted only here, once this check has found them
    // current.
    it->second.trusted = owned;
    *listing = &it->second;
    return true;
  }
  DIR* d = ::opendir(hostDir.c_str());
  if (d == nullptr) {
    if (it != listings_.end()) listings_.erase(it);
    return false;
  }
  Listing fresh;
  fresh.device = before.st_dev;
  fresh.inode = before.st_ino;
  fresh.modified = before.st_mtim;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // An entry goes in once under each of its keys. Nothing is filtered out, so subdirectories are
    // found like files.
    for (std::string& key : keys_(name)) fresh.entries.emplace(std::move(key), name);
  }
  ::closedir(d);
  // A change while the names were read leaves them for this lookup alone.
  struct stat after;
  const bool steady = ::stat(hostDir.c_str(), &after) == 0 && sameTime(after.st_mtim, before.st_mtim);
  if (!steady) {
    if (it != listings_.end()) listings_.erase(it);
    // A member rather than a local, because the caller reads the names through the pointer after
    // this returns.
    scratch_ = std::move(fresh);
    *listing = &scratch_;
    return true;
  }
  fresh.trusted = owned;
  Listing& kept = listings_[hostDir];
  kept = std::move(fresh);
  *listing = &kept;
  return true;
}

DirectoryNames::Found DirectoryNames::find(std::string_view hostDir, std::string_view key, std::string_view preferred,
                                           std::string* entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  Listing* listing = nullptr;
  if (!current(hostDir, &listing)) return Found::kNoDirectory;
  auto [first, last] = listing->entries.equal_range(key);
  if (first == last) return Found::kNoEntry;
  // With keys folded to lower case, "A.TXT" and "a.txt" share one key: preferred "a.txt" gets that
  // entry, while "A.txt" matches neither and gets whichever comes first.
  auto same = std::find_if(first, last, [&](const auto& e) { return e.second == preferred; });
  *entry = (same != last ? same : first)->second;
  return Found::kEntry;
}

void DirectoryNames::changed(std::string_view hostDir, const std::string& entry, bool present) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = listings_.find(hostDir);
  // With no names kept there is nothing to correct; the next lookup reads the directory.
  if (it == listings_.end()) return;
  Listing& l = it->second;
  struct stat now;
  // `now` is filled only for an untrusted listing, the same condition under which it is used at
  // the end.
  if (!l.trusted && ::stat(std::string(hostDir).c_str(), &now) != 0) {
    listings_.erase(it);
    return;
  }
  for (std::string& key : keys_(entry)) {
    auto [first, last] = l.entries.equal_range(key);
    auto same = std::find_if(first, last, [&](const auto& e) { return e.second == entry; });
    // A rename onto an existing name reports an entry already listed, which must not go in twice.
    if (present && same == last) l.entries.emplace(std::move(key), entry);
    if (!present && same != last) l.entries.erase(same);
  }
  // An owned directory's time is not followed; it is checked again once it is no longer owned.
  if (!l.trusted) l.modified = now.st_mtim;
}

void DirectoryNames::added(std::string_view hostDir, const std::string& entry) { changed(hostDir, entry, true); }
void DirectoryNames::removed(std::string_view hostDir, const std::string& entry) { changed(hostDir, entry, false); }

bool DirectoryNames::known(std::string_view hostDir) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = listings_.find(hostDir);
  return it != listings_.end() && it->second.trusted;
}

void DirectoryNames::own(const std::string& hostDir) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++owned_[hostDir];
}

void DirectoryNames::disown(const std::string& hostDir) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = owned_.find(hostDir);
  // Owners are counted: after two own() calls the first disown() leaves 1 and the names stay
  // trusted. A disown() without an owner does nothing.
  if (it == owned_.end() || --it->second > 0) return;
  owned_.erase(it);
  auto listing = listings_.find(hostDir);
  if (listing != listings_.end()) distrust(listing->second);
}

void DirectoryNames::readOwnedAgain() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The owner counts stay, so the next lookup's fresh reading makes the names of an owned
  // directory trusted again.
  for (auto& [dir, listing] : listings_) distrust(listing);
}

// The time was not followed while the names were trusted: they are read again at the next
// lookup.
void DirectoryNames::distrust(Listing& listing) {
  // An untrusted listing still has a followed time, so it is spared a needless reading.
  if (!listing.trusted) return;
  listing.trusted = false;
  // The zeroed time no longer matches the directory's own, which sends current() past its
  // comparison to read the names.
  listing.modified = timespec{};
}

}  // namespace kobs
