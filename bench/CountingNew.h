// The benchmarks' counting global operator new (CountingNew.cpp): every heap allocation of the
// process adds one to gAllocations and one to the allocating thread's gThreadAllocations, so a
// benchmark shows that a call or a frame makes none by reading the count before and after it.
#pragma once

#include <atomic>

extern std::atomic<long> gAllocations;
/// The calling thread's own allocations, for a frame measured apart from worker threads' work.
extern thread_local long gThreadAllocations;
