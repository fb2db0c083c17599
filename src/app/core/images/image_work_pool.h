#pragma once
// The threads that hold whole images: photo files read for re-encoding,
// decoding, scaling and encoding, and report photos written to their spool.
//
// Each thread that allocates a decoded photo keeps that memory in its own
// malloc arena after the photo is freed (glibc keeps up to twice its largest
// freed block at the top of an arena), so the memory a batch of photos leaves
// behind grows with the number of threads that touched one. This pool keeps
// that number at kImageWorkThreads, which is also how many loads the report
// photo loader keeps in flight (PhotoLoader::kInFlight), so every load has a
// thread and no more threads hold photos. What they keep is handed back when a
// batch ends (releaseFreedMemory).

class QThreadPool;

namespace tw {

inline constexpr int kImageWorkThreads = 4;

// The pool, made on first use; its threads stay for the life of the program.
QThreadPool* imageWorkPool();

}  // namespace tw
