#!/usr/bin/env bash
# Runs every fuzz_* executable of a fuzz build for a while over a copy of its seed corpus.
# Usage: [FUZZ_JOBS=n] tests/fuzz/run_fuzzers.sh <build-dir> [seconds-per-target] [target-name...]
# FUZZ_JOBS runs that many targets at once (default 1).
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
# Runs one target; its exit status says whether it ran clean.
run_one() {
    local name=$1
    local corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    if [ -d "$here/corpus/$name" ]; then
        cp -n "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    # close_fd_mask=1 silences the engine's log lines on stdout; libFuzzer reports on stderr.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzzers/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
        -close_fd_mask=1 -print_final_stats=0 -artifact_prefix="$build/fuzz-artifacts/$name-" \
        2>"$build/fuzz-artifacts/$name.log"
}

# FUZZ_JOBS targets at a time (default 1), each on one core.
jobs=${FUZZ_JOBS:-1}
declare -A pids=()
failed=()
collect() { # waits for the target started first among those running, and notes how it ended
    local name=$1
    if wait "${pids[$name]}"; then
        echo "fuzz: $name: $(grep -E "^Done [0-9]+ runs" "$build/fuzz-artifacts/$name.log" | tail -n 1)"
    else
        tail -n 60 "$build/fuzz-artifacts/$name.log" >&2
        failed+=("$name")
    fi
    unset "pids[$name]"
}
running=()
for name in "${names[@]}"; do
    echo "fuzz: $name for ${seconds}s"
    run_one "$name" &
    pids[$name]=$!
    running+=("$name")
    if [ ${#running[@]} -ge "$jobs" ]; then
        collect "${running[0]}"
        running=("${running[@]:1}")
    fi
done
for name in "${running[@]}"; do
    collect "$name"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: FAILED: ${failed[*]} (inputs in $build/fuzz-artifacts/)" >&2
    exit 1
fi
echo "fuzz: all ${#names[@]} targets ran clean"
