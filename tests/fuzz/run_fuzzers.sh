#!/usr/bin/env bash
# Runs every fuzz_* executable of a fuzz build for a while over a copy of its seed corpus.
# Usage: tests/fuzz/run_fuzzers.sh <build-dir> [seconds-per-target] [target-name...]
# New inputs go to <build-dir>/fuzz-corpus/<name>/ (the committed seeds stay as they are); a crash
# leaves its input in <build-dir>/fuzz-artifacts/ and makes the script exit non-zero.
set -euo pipefail

build=${1:?usage: run_fuzzers.sh <build-dir> [seconds] [name...]}
seconds=${2:-5}
shift $(( $# < 2 ? $# : 2 ))
here=$(cd "$(dirname "$0")" && pwd)

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for binary in "$build"/fuzzers/fuzz_*; do
        [ -x "$binary" ] && names+=("$(basename "$binary" | sed 's/^fuzz_//')")
    done
fi
[ ${#names[@]} -gt 0 ] || { echo "fuzz: no fuzz_* executables in $build/fuzzers" >&2; exit 1; }

mkdir -p "$build/fuzz-artifacts"
failed=()
for name in "${names[@]}"; do
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    if [ -d "$here/corpus/$name" ]; then
        cp -n "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    echo "fuzz: $name for ${seconds}s"
    # close_fd_mask=1 silences the engine's log lines on stdout; libFuzzer reports on stderr.
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzzers/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
        -close_fd_mask=1 -print_final_stats=0 -artifact_prefix="$build/fuzz-artifacts/$name-" \
        2>"$build/fuzz-artifacts/$name.log"; then
        tail -n 60 "$build/fuzz-artifacts/$name.log" >&2
        failed+=("$name")
    else
        grep -E "^Done [0-9]+ runs" "$build/fuzz-artifacts/$name.log" | tail -n 1 || true
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: FAILED: ${failed[*]} (inputs in $build/fuzz-artifacts/)" >&2
    exit 1
fi
echo "fuzz: all ${#names[@]} targets ran clean"
