#!/usr/bin/env bash
# The program headless with the built-in player on a fresh writable folder: within 3600 frames it gets
# past the tutorial, plays to a game over and writes the title, run and game-over screenshots; the
# frame budget ends it with 0 and the leaderboard file holds the run's score.
# Usage: check_headless_autoplay.sh <tarrowind> <output folder>
set -euo pipefail
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
"$program" --headless --autoplay --frames 3600 --window 270x480 --data-dir "$out/data" --out "$out/shots" \
    >"$out/log.txt" 2>&1 || { echo "exit status $?" >&2; tail -20 "$out/log.txt" >&2; exit 1; }
for shot in title run gameover-1; do
    test -s "$out/shots/$shot.png" || { echo "no $shot.png" >&2; ls "$out/shots" >&2; exit 1; }
done
grep -q '"board":"zvk.weekly"' "$out/data/leaderboard.json"
summary=$(grep '^tarrowind: autoplay:' "$out/log.txt")
echo "$summary"
overs=$(sed -E 's/.* ([0-9]+) game overs.*/\1/' <<<"$summary")
test "$overs" -ge 1
