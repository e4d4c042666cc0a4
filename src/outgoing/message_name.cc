// Choosing a free message number (see message_name.h).
#include "outgoing/message_name.h"

#include <algorithm>
#include <vector>

#include "outgoing/outgoing_paths.h"
#include "outgoing/upload_list.h"
#include "users/user_paths.h"

namespace kobs {

bool newMessageName(ComposeContext& context, std::string* path) {
  std::vector<UploadEntry> entries;
  // A list that cannot be read names no numbers; the files still guard every number.
  readUploadList(context.env, uploadListPath(context.user.fileStem), &entries);
  std::vector<bool> listed(kLastMessageNumber + 1, false);
  int32_t next = 0;
  for (const UploadEntry& entry : entries) {
    int32_t m = messageNumberOf(entry.path);
    if (m >= 0 && m <= kLastMessageNumber) listed[m] = true;
    next = std::max(next, m + 1);
  }
  auto freeNumber = [&](int32_t n) {
    return !listed[n] && !messageFileExists(context.env, messageFilePath(context.config, n));
  };
  for (int32_t n = next; n <= kLastMessageNumber; ++n) {
    if (freeNumber(n)) {
      *path = messageFilePath(context.config, n);
      return true;
    }
  }
  for (int32_t n = 0; n < std::min(next, kLastMessageNumber + 1); ++n) {
    if (freeNumber(n)) {
      *path = messageFilePath(context.config, n);
      return true;
    }
  }
  return false;
}

}  // namespace kobs
