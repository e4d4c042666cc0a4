// Whether the user may write a response to the current basenote.
#pragma once

#include <string_view>

namespace kobs {

class NoteStore;

// 0 for an archive note (10000 and above) and a closed basenote ('%'), 0 for an
// author-write-only basenote ('@') unless the user is its author (the IDs compared
// exactly); 1 otherwise.
int mayWrite(const NoteStore& store, std::string_view userId);

}  // namespace kobs
