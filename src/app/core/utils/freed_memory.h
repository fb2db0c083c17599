#pragma once
// Memory the program freed, given back to the system.

namespace tw {

// Hands the free pages of every malloc arena back to the system. Threads keep
// what they freed in their own arenas (glibc keeps up to twice the largest
// block it freed at the top of each), so after a burst of large, short-lived
// buffers (a batch of photos, a report's package) the process would stay as
// large as the burst made it. Takes a few milliseconds; safe on any thread.
void releaseFreedMemory();

}  // namespace tw
