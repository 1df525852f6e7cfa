// BriefRun - ./test.sh runs every benchmark once for a moment (GALE_BENCH_BRIEF=1, set by its CTest
// entry) to show that it still runs to its end; its figures mean nothing then. A benchmark whose
// repetitions or warm-up are fixed takes the least that still runs its paths in such a run, and one
// measured at several sizes leaves out the largest.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace gale::bench {

inline bool briefRun() {
    const char* brief = std::getenv("GALE_BENCH_BRIEF");
    return brief != nullptr && *brief != '\0' && *brief != '0';
}

/// `count`, or `brief` (1 unless given) in a brief run.
inline int repetitions(int count, int brief = 1) {
    return briefRun() ? brief : count;
}

/// The sizes a benchmark runs at, smallest first; without the largest in a brief run, where its set-up
/// alone would take long and the smaller ones run the same code.
inline std::vector<std::int64_t> sizes(std::vector<std::int64_t> all) {
    if (briefRun() && all.size() > 1) {
        all.pop_back();
    }
    return all;
}

} // namespace gale::bench
