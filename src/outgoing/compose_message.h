// Composing one message of the upload queue: the message file already written (empty or
// quoting an article), the editor run on it, the signature, the entry in the upload list.
#pragma once

#include <string>

#include "outgoing/compose_context.h"

namespace kobs {

enum class Signature { kNone, kResponse, kMail };

// Runs the editor on the message file at path and, when the user wrote something, appends
// the signature and queues it with the request header. A message left empty or unchanged
// is deleted and nothing is queued. The outcome goes to view.status: "message queued",
// "can't queue" (the message file stays), or why nothing was queued. True when queued.
bool editAndQueue(ComposeContext& context, ViewFile& view, const std::string& path, const std::string& header,
                  Signature signature);

}  // namespace kobs
