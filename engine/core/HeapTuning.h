#pragma once

namespace gale {

// Keeps freed heap memory in the process between frames. The GL driver allocates and frees several
// megabytes inside each draw; with glibc's defaults the freed top of the heap goes back to the kernel
// at every free and is faulted back in on the next frame (hundreds of page faults a frame). Raising
// the trim threshold keeps it, and raising the mmap threshold keeps large blocks on the heap instead
// of in their own mappings, which are unmapped on free. Call once at start-up, before the first frame.
// Returns false where the allocator does not take the tuning (other C libraries, sanitizers).
bool tuneHeapForFrames();

} // namespace gale
