// The heap's settings for the store's buffers.
#include "platform/heap_tuning.h"

#include <malloc.h>

namespace kobs {

void tuneHeap() {
  // A record file's write-behind buffer, a text's append buffer and a sort's output come
  // from the heap rather than from a mapping of their own, whose every page costs a fault
  // each time one is made; and memory freed at the top of the heap stays there for the
  // next board's buffers until 8 MiB of it lie unused, instead of going back at once.
  // (The import of the benchmark's mostly-mail log: 1,700 page faults down to 1,150, for
  // 0.4 MB more at its peak.)
  (void)mallopt(M_MMAP_THRESHOLD, 4 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 8 << 20);
}

}  // namespace kobs
