#!/usr/bin/env bash
# Every screen a player can reach, at 540x960, 768x1024 and 600x800, in English and Chinese: the release
# build's `screens` program walks the game headless and tools/screens_sheet.py lays the pictures out in
# one contact sheet per window size, each cell named (OUT/sheet-WxH.png; OUT/WxH-LANG/ holds the
# pictures). The leaderboard view's pictures (as it opens, at the top with the highest score and at the
# end with the lowest, each beside a long name) are checked as they are taken (a text cut, off the screen, squeezed
# or too small, two things over each other): a fault is in that run's log.txt and fails the script. Builds
# the program in build/release first.
# Usage: tools/screens.sh [OUT]   (default out/screens)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out/screens}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j3 --target screens >/dev/null
sizes=(540x960 768x1024 600x800)
pids=()
for size in "${sizes[@]}"; do
    for lang in en zh; do
        dir=$out/$size-$lang
        rm -rf "$dir"
        mkdir -p "$dir"
        data=$(mktemp -d)
        LANGUAGE=$lang build/release/tools/screens --window "$size" --out "$dir" --data-dir "$data" \
            --resources resources >"$dir/log.txt" 2>&1 &
        pids+=($!)
    done
    # Two programs at a time: each draws on the CPU.
    for pid in "${pids[@]}"; do
        wait "$pid" || { echo "screens: the $size run failed (see $out/$size-*/log.txt)" >&2; exit 1; }
    done
    pids=()
done
for size in "${sizes[@]}"; do
    /usr/bin/python3 tools/screens_sheet.py "$out/sheet-$size.png" "$out/$size-en" "$out/$size-zh"
done
ls "$out"/sheet-*.png
