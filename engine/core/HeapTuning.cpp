#include "core/HeapTuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gale {

#if defined(__GLIBC__)
namespace {
// Large enough for the driver's per-draw scratch (about 10 MB measured) with room to spare.
constexpr int kTrimThreshold = 64 * 1024 * 1024;
// glibc's ceiling for the mmap threshold on 64-bit systems.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
} // namespace
#endif

bool tuneHeapForFrames() {
#if defined(__GLIBC__)
    // Setting either value also switches off glibc's dynamic adjustment of both.
    const bool trim = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
    const bool mmap = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
    // The sanitizers' allocators refuse mallopt; they manage their own heap, so nothing is lost.
    return trim && mmap;
#else
    return false;
#endif
}

} // namespace gale
