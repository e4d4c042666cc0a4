// The user's upload list (stem + ".kob"), read by the terminal macro on the next session:
// entries of exactly four lines ended by CR LF, a request header of three lines (kind,
// target, detail) and the message file's path. Entries are only appended; the compaction
// drops those whose message file is gone.
//
// Must stay true: no line of the list is longer than 79 bytes (a longer one is cut at a
// character boundary when written), and a reader skips the rest of an over-long line
// written by anyone else, so the entries never get out of step. The compaction replaces
// the list in one rename of a completely written and flushed file, or leaves it as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outgoing/compose_context.h"
#include "platform/status.h"

namespace kobs {

inline constexpr size_t kUploadLineBytes = 79;

struct UploadEntry {
  std::string kind;    // line 1: response, postmail, profile, new_base, new_base_G, new_res
  std::string target;  // line 2: board name, recipient, or "ID (handle)"
  std::string detail;  // line 3: basenote number, subject or title; empty for a profile
  std::string path;    // line 4: the message file's path
};

// The text cut to at most `bytes` bytes without splitting a double-byte character.
std::string cutAtCharacter(std::string_view text, size_t bytes);

// Reads every entry of the list at listPath, each line trimmed; a missing list has none.
// A last entry cut short reads with its missing lines empty. Fails only on a read error.
Status readUploadList(Env& env, const std::string& listPath, std::vector<UploadEntry>* entries);

// The message number of a path: the digits after its last separator (or of the whole text
// when it has none), up to the first non-digit.
int32_t messageNumberOf(std::string_view path);

// The bytes of one entry: the header's three lines (split at its CR LF) and the path, each
// cut to 79 bytes and ended by CR LF.
std::string formatUploadEntry(std::string_view header, std::string_view path);

// Appends one entry to the current user's list (created when missing), over a final
// Ctrl-Z. 0 on success; -1 when the list cannot be opened or written (a part written is
// taken back, so the list stays in step).
int queueRequest(ComposeContext& context, std::string_view header, const std::string& path);

// Keeps the entries whose message file still exists (or, when none does, the last entry,
// which carries the highest message number). The new list is written to #usr +
// "upload.tmp" (created new), flushed and renamed over the old one; on any failure the old
// list is left as it was and the work file removed.
Status compactUploadList(ComposeContext& context);

// True when the message file or any file of its name with an extension exists, whatever
// the case of its name.
bool messageFileExists(Env& env, const std::string& path);

}  // namespace kobs
