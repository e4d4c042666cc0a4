// The note index of the open board ("INDEX>> "), the reader's 'i': choosing a basenote (or
// a response by "/number") moves there; 'w' and 'W' write a new basenote (W: one to which
// only its author may respond), with responses to it written right after.
#pragma once

#include "outgoing/compose_context.h"
#include "users/seq_file.h"

namespace kobs {

// The key that ended the index (0 when it could not be written). Keys 4 and 'z' clear
// *again and *show (the reader ends); any key that chooses nothing clears *show.
int browseNoteIndex(ComposeContext& context, bool* again, bool* show, ViewFile& view, SeqFile& marks);

}  // namespace kobs
