// A counting global operator new for the benchmarks that check a call or a steady frame allocates
// nothing. A separate file, so no call site inlines it.
#include "CountingNew.h"

#include <cstdlib>
#include <new>

std::atomic<long> gAllocations{0};
thread_local long gThreadAllocations = 0;

void* operator new(std::size_t size) {
    ++gAllocations;
    ++gThreadAllocations;
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    ++gThreadAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// Replaced too, so that every form a delete may meet comes from the same malloc (a sanitizer's own
// nothrow array new would otherwise meet the free below).
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return operator new(size, nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
