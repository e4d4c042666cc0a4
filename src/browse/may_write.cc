// The write permission of the current basenote, from its index record.
#include "browse/may_write.h"

#include "store/note_store.h"

namespace kobs {

int mayWrite(const NoteStore& store, std::string_view userId) {
  const IndexRecord& basenote = store.currentIndex;
  if (basenote.number >= 10000) return 0;
  if (basenote.flag == '%') return 0;
  if (basenote.flag == '@' && basenote.author != userId) return 0;
  return 1;
}

}  // namespace kobs
