// The benchmarks' counting global operator new (CountingNew.cpp): every heap allocation of the
// process adds one to gAllocations, so a benchmark shows that a call or a frame makes none by reading
// the count before and after it.
#pragma once

#include <atomic>

extern std::atomic<long> gAllocations;
