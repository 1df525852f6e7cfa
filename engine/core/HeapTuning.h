#pragma once

namespace gale {

// Keeps freed heap memory in the process between frames. The GL driver allocates and frees several
// megabytes inside each draw; with glibc's defaults the freed top of the heap goes back to the kernel
// at every free and is faulted back in on the next frame (hundreds of page faults a frame). Raising
// the trim threshold keeps it, and raising the mmap threshold keeps large blocks on the heap instead
// of in their own mappings, which are unmapped on free. The heap's first 90 MB go to huge pages and
// are faulted in on a worker thread, so that the GL driver's start-up and the first textures do not
// fault page by page on the main thread; every thread allocates from that one heap (worker threads
// decoding pictures too). Call at start-up, before the first frame and before other threads start.
// Returns false where the allocator does not take the tuning (other C libraries, sanitizers).
bool tuneHeapForFrames();

} // namespace gale
