// Naming the next message file of the upload queue.
#pragma once

#include <string>

#include "outgoing/compose_context.h"

namespace kobs {

// The path of the next message file (not created): the number after the highest one in the
// user's upload list, skipping numbers whose file (with any extension, or none) still lies
// in the upload directory. Past the last five-digit number the search goes on from 0 among
// the numbers that neither the list nor a file holds. False when none is left.
bool newMessageName(ComposeContext& context, std::string* path);

}  // namespace kobs
