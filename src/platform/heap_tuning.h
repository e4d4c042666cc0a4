// How the C library's heap hands memory back to the host, set once at start-up for the
// way the store uses it: buffers of up to a few megabytes made and freed board after board.
#pragma once

namespace kobs {

// Call before anything is allocated in earnest (first thing in main).
void tuneHeap();

}  // namespace kobs
