// Composing one message (see compose_message.h).
#include "outgoing/compose_message.h"

#include "browse/article_export.h"
#include "outgoing/editor_run.h"
#include "outgoing/upload_list.h"

namespace kobs {

bool editAndQueue(ComposeContext& context, ViewFile& view, const std::string& path, const std::string& header,
                  Signature signature) {
  EditorRun run = runEditor(context, path, EditPurpose::kMessage);
  if (!run.started || run.givenUp || run.size == 0 || !run.changed) {
    context.env.removeFile(path);
    if (!run.message.empty()) {
      view.status = run.message;
    } else {
      view.status = run.size == 0 ? "empty message, not queued" : "unchanged message, not queued";
    }
    return false;
  }
  // A signature that cannot be appended leaves the message as the user wrote it, which is
  // queued all the same rather than lost.
  if (signature != Signature::kNone) {
    appendSignature(context.store, path, context.user.handle, signature == Signature::kResponse);
  }
  if (queueRequest(context, header, path) != 0) {
    view.status = "can't queue";
    return false;
  }
  view.status = "message queued";
  return true;
}

}  // namespace kobs
