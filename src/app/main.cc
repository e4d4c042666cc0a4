// The process entry: tunes the heap, then hands the command line to the mode dispatch.
#include "app/entry.h"
#include "platform/heap_tuning.h"

int main(int argc, char** argv) {
  kobs::tuneHeap();
  return kobs::runEntry(argc, argv);
}
