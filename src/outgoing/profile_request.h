// Profiles: the profile text of a user kept in #prf, and the request that the terminal
// macro fetch one on the next session.
#pragma once

#include <string>

#include "outgoing/compose_context.h"

namespace kobs {

// The path of the user's profile file in #prf. False for an ID that cannot name a file of
// that directory: empty, or holding '\', '/', ':' or "..".
bool profileFilePath(const Config& config, const std::string& id, std::string* path);

// Queues a profile request for the author of the current article: a message file holding
// "ID (handle)" and a "profile" entry. 0 and the status "get profile" when queued; -1 when
// the message file cannot be created (status unchanged, or "no free message number"), or
// when the entry cannot be queued (status "can't queue"; the message file stays).
int requestProfile(ComposeContext& context, ViewFile& view);

}  // namespace kobs
