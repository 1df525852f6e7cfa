// StartupReport - what the start-up benchmark's child programs print on their standard output: the
// monotonic clock, and the line that says the first frame is presented. Header-only, so the bare EGL
// floor links nothing of the engine.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace startup {

inline long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// "presented <monotonic ns> <CPU us of every thread> <page faults>".
inline void printPresented() {
    const long long now = monotonicNs();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long long cpu =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    std::printf("presented %lld %lld %ld\n", now, cpu, usage.ru_minflt + usage.ru_majflt);
    std::fflush(stdout);
}

} // namespace startup
