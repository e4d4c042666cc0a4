// Profile files and profile requests (see profile_request.h).
#include "outgoing/profile_request.h"

#include <memory>

#include "outgoing/message_name.h"
#include "outgoing/upload_list.h"
#include "store/note_store.h"

namespace kobs {

bool profileFilePath(const Config& config, const std::string& id, std::string* path) {
  // The ID is appended to the directory as it stands, so one with a separator, a colon or ".."
  // could name a file outside it.
  if (id.empty() || id.find_first_of("\\/:") != std::string::npos || id.find("..") != std::string::npos) {
    return false;
  }
  *path = config.profileDir + id;
  return true;
}

int requestProfile(ComposeContext& context, ViewFile& view) {
  std::string path;
  if (!newMessageName(context, &path)) {
    view.status = "no free message number";
    return -1;
  }
  const NoteRecord& article = context.store.currentNote;
  std::string who = article.author + " (" + article.handle + ")";
  std::string line = who + "\r\n";
  std::unique_ptr<File> file;
  if (!context.env.openFile(path, OpenMode::kCreateNew, &file)) return -1;
  // After a failed write the new file is closed and removed, since newMessageName would otherwise
  // go on skipping its number.
  if (!file->writeAt(0, line.data(), line.size())) {
    file.reset();
    context.env.removeFile(path);
    return -1;
  }
  file.reset();
  // The header must come to three lines: "profile", the name, and an empty detail made by the
  // second CR LF.
  if (queueRequest(context, "profile\r\n" + who + "\r\n\r\n", path) != 0) {
    view.status = "can't queue";
    return -1;
  }
  view.status = "get profile";
  return 0;
}

}  // namespace kobs
