#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and UndefinedBehaviorSanitizer
# in build/test, and runs them all through CTest; then runs each libFuzzer target briefly (build/fuzz).
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGALE_SANITIZE=ON -DGALE_BUILD_TESTS=ON
cmake --build build/test -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
# Rendering tests skip where no EGL display exists; here and in CI they must run.
export GALE_REQUIRE_GL=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# llvmpipe's worker threads, alive until the process ends (the EGL display is never terminated), can
# crash LeakSanitizer's stop-the-world at exit; rendering on the calling thread draws the same pixels.
export LP_NUM_THREADS=0
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300

# ThreadSanitizer pass over the tests that use threads (suites named *ThreadTest): the task pool and
# the scheduler in core, the texture cache's loader thread in the renderer, audio's buffer loader,
# music streaming thread and manager initialiser, and the course download and network connection.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGALE_TSAN=ON -DGALE_BUILD_TESTS=ON
cmake --build build/tsan -j "$jobs" --target core_tests renderer_tests audio_tests app_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The audio suites mix on loopback devices and need no sound server; OpenAL Soft's PulseAudio backend
# synchronises in code ThreadSanitizer does not see, so it reports races inside libpulse.
export ALSOFT_DRIVERS=null
ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 -R "ThreadTest\."

# Fuzz targets: a clang build with libFuzzer coverage, each target run briefly over its seeds
# (tests/fuzz/README.md says how to run them longer).
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGALE_BUILD_FUZZ=ON \
    -DGALE_BUILD_TESTS=OFF
cmake --build build/fuzz -j "$jobs"
tests/fuzz/run_fuzzers.sh build/fuzz 5
