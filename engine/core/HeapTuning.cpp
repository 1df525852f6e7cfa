#include "core/HeapTuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <thread>
#endif

namespace gale {

#if defined(__GLIBC__)
namespace {
// Large enough for the driver's per-draw scratch (about 10 MB measured) with room to spare.
constexpr int kTrimThreshold = 128 * 1024 * 1024;
// glibc's ceiling for the mmap threshold on 64-bit systems.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// The heap's first megabytes, kept in huge pages: what the GL driver's start-up and a launch's
// textures take. In blocks below the mmap threshold, so that they come from the heap.
constexpr std::size_t kHugePageBlock = 30 * 1024 * 1024;
constexpr int kHugePageBlocks = 3;
constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;

// Marks a stretch of the heap for huge pages and hands it back to the allocator, which keeps it (it
// is below the trim threshold). Large blocks carved from it later (the driver's, texture storage)
// then fault in 2 MB at a time instead of 4 KB. A worker thread then faults the stretch in (the
// kernel clears each page) while the launch goes on; it only fills page tables and touches no byte,
// so blocks the allocator hands out meanwhile are safe. Where the kernel leaves huge pages off, or
// cannot populate, the pages fault in on first use as before.
void reserveHugePageHeap() {
    // Blocks below the mmap threshold, one after the other at the heap's top.
    void* blocks[kHugePageBlocks] = {};
    std::uintptr_t first = 0;
    std::uintptr_t last = 0;
    for (void*& block : blocks) {
        block = std::malloc(kHugePageBlock);
        if (block == nullptr) {
            break;
        }
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t end = (start + kHugePageBlock) & ~(kHugePage - 1);
        if (end > begin) {
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
            first = first == 0 ? begin : first;
            last = end;
        }
    }
    for (void* block : blocks) {
        std::free(block);
    }
    if (last > first) {
        // Detached: system calls on memory the heap keeps for the process's life. One huge page a
        // call: while a call runs it holds the address space's lock, and the main thread, mapping
        // the GL driver's libraries meanwhile, waits for it between pages instead of for the whole.
        std::thread([first, last] {
            for (std::uintptr_t page = first; page < last; page += kHugePage) {
                madvise(reinterpret_cast<void*>(page), kHugePage, MADV_POPULATE_WRITE);
            }
        }).detach();
    }
}
} // namespace
#endif

bool tuneHeapForFrames() {
#if defined(__GLIBC__)
    // Setting either value also switches off glibc's dynamic adjustment of both.
    const bool trim = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
    const bool mmap = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
    // One heap for every thread: a worker's blocks (a decoded picture, a sound) then come from the
    // stretch already in huge pages instead of an arena of its own, faulted in 4 KB at a time.
    if (trim && mmap) {
        mallopt(M_ARENA_MAX, 1);
    }
    // The sanitizers' allocators refuse mallopt; they manage their own heap, so nothing is lost.
    static bool reserved = false; // once a process: later calls find the stretch in the heap
    if (trim && mmap && !reserved) {
        reserved = true;
        reserveHugePageHeap();
    }
    return trim && mmap;
#else
    return false;
#endif
}

} // namespace gale
