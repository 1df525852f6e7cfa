#!/usr/bin/env bash
# The program headless with the built-in player on a fresh writable folder: within 3600 frames it gets
# past the tutorial, plays to a game over and writes the title, run and game-over screenshots; the
# frame budget ends it with 0 and the leaderboard file holds the run's score. The summary agrees with
# what was written: each game over counted has its picture and its score, but for what it names as
# cut short by the run's end (the last game over's picture, or a score whose game over had not come).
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
pictures=$overs
scores=$overs
if grep -q "the last cut short by the run's end before its picture" <<<"$summary"; then
    pictures=$((overs - 1))
fi
if grep -q " and 1 more score written, its game over cut short by the run's end" <<<"$summary"; then
    scores=$((overs + 1))
fi
found=$(find "$out/shots" -name 'gameover-*.png' | wc -l)
test "$found" -eq "$pictures" || { echo "$found game-over pictures, the summary says $pictures" >&2; exit 1; }
for ((n = 1; n <= pictures; ++n)); do
    test -s "$out/shots/gameover-$n.png" || { echo "no gameover-$n.png" >&2; exit 1; }
done
written=$(grep -c '"board":"zvk.weekly"' "$out/data/leaderboard.json")
test "$written" -eq "$scores" || { echo "$written scores written, the summary says $scores" >&2; exit 1; }
