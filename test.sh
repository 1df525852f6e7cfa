#!/usr/bin/env bash
# Installs what is missing, builds every test and benchmark with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/test, and runs them all through CTest (each benchmark briefly);
# then the threaded suites under ThreadSanitizer (build/tsan) and each libFuzzer target briefly
# (build/fuzz). Exits non-zero on any failure.
# Each phase prints the seconds spent so far, so a slow machine shows where its time goes.
set -euo pipefail
cd "$(dirname "$0")"

phase() { echo "test.sh: $1 (${SECONDS}s so far)"; }

# First, so that ccache (among the packages) is there when the builds are configured.
scripts/deps.sh

jobs=$(nproc)
# The benchmarks are built here too, and CTest runs each once for a moment (label "bench",
# bench/CMakeLists.txt), so one that no longer runs to its end fails this script.
phase "building the sanitizer tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGALE_SANITIZE=ON -DGALE_BUILD_TESTS=ON \
    -DGALE_BUILD_BENCH=ON -DGALE_WARNINGS_AS_ERRORS=ON
cmake --build build/test -j "$jobs"

# intercept_tls_get_addr=0: GCC 12's sanitizer runtime keeps its own account of the dynamic TLS
# blocks of libraries loaded at run time (Mesa's), and with glibc 2.36 that account can hold a bogus
# block; LeakSanitizer's tracer then crashes at exit reading it ("Tracer caught signal 11", after a
# passing test, depending only on the process's memory layout). Without the interception, those blocks
# are scanned as the heap allocations they are.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
# Rendering tests skip where no EGL display exists; here and in CI they must run.
export GALE_REQUIRE_GL=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# llvmpipe's worker threads, alive until the process ends (the EGL display is never terminated), can
# crash LeakSanitizer's stop-the-world at exit; rendering on the calling thread draws the same pixels.
export LP_NUM_THREADS=0
# Mesa's shader cache is off too, so a fresh machine (an empty cache folder) runs as any other; the
# few shaders compile each time instead.
export MESA_SHADER_CACHE_DISABLE=true
phase "running the sanitizer tests"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300

# ThreadSanitizer pass over the tests that use threads (suites named *ThreadTest): the task pool and
# the scheduler in core, the texture cache's loader thread in the renderer, audio's buffer loader,
# music streaming thread and manager initialiser, the bridge's course download and network
# connection, the course's drop log shared by the download's check and the run start. Only their
# executable is built.
phase "building the thread tests"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGALE_TSAN=ON -DGALE_BUILD_TESTS=ON \
    -DGALE_WARNINGS_AS_ERRORS=ON
cmake --build build/tsan -j "$jobs" --target thread_tests
# tests/tsan.supp excuses races ThreadSanitizer reports inside uninstrumented libraries (OpenAL Soft).
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp
# OpenAL Soft without its PulseAudio backend, whose locking ThreadSanitizer cannot see (the audio
# suites mix on loopback devices).
export ALSOFT_DRIVERS=null
phase "running the thread tests"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 -R "^tsan\..*ThreadTest\."

# Fuzz targets: a clang build with libFuzzer coverage of the libraries they use (not the game or the
# program), each target run briefly over its seeds, one a core (tests/fuzz/README.md says how to run
# them longer).
phase "building the fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGALE_BUILD_FUZZ=ON \
    -DGALE_BUILD_TESTS=OFF -DGALE_WARNINGS_AS_ERRORS=ON
cmake --build build/fuzz -j "$jobs" --target fuzzers
phase "running the fuzz targets"
FUZZ_JOBS="$jobs" tests/fuzz/run_fuzzers.sh build/fuzz 5
phase "done"
