#!/usr/bin/env bash
# Counts the instructions the engine's own code (functions in namespace gale, not the benchmark's
# helpers in gale::test, the C++ library or the GL driver) spends per sprite in one steady frame of
# bench/SpriteFrameBench.cpp, with callgrind collecting only inside the measured frames.
#
# Needs valgrind (Debian: apt-get install valgrind; not needed to build or test, so not in
# scripts/deps.sh) and a built sprite_frame_bench, by default from the Release benchmark build:
#   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DGALE_BUILD_BENCH=ON
#   cmake --build build/bench -j3 --target sprite_frame_bench
# Usage: bench/count_instructions.sh [sprites (10000)] [batched 0|1 (0)] [bench executable]
set -euo pipefail

sprites=${1:-10000}
batched=${2:-0}
bench=${3:-build/bench/bench/sprite_frame_bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
    --toggle-collect='*steadyFrame*' \
    "$bench" --benchmark_filter="BM_SpriteFrameMoving/sprites:${sprites}/batched:${batched}\$" \
    --benchmark_min_time=0 --benchmark_format=csv >"$out/bench.csv" 2>"$out/valgrind.log"

# The CSV row: name,iterations,...
frames=$(awk -F, '/BM_SpriteFrameMoving/ { print $2 }' "$out/bench.csv")
callgrind_annotate --inclusive=no --threshold=100 "$out/callgrind.out" >"$out/annotate.txt"
# Exclusive instruction counts of the engine's functions ("1,234 (0.5%)  ???:gale::Node::visit(...)").
engine=$(awk '/:gale::/ && !/:gale::test::/ { gsub(",", "", $1); sum += $1 } END { print sum + 0 }' "$out/annotate.txt")
total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }' "$out/annotate.txt")

echo "sprites=$sprites batched=$batched frames=$frames"
echo "instructions in the measured frames: total $total, engine $engine"
awk -v e="$engine" -v f="$frames" -v s="$sprites" \
    'BEGIN { printf "engine instructions per sprite per frame: %.1f\n", e / (f * s) }'
