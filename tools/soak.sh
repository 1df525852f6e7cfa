#!/usr/bin/env bash
# Soak run: the headless game played by the built-in player for N minutes (it replays after each game
# over), printing the program's resident memory once a minute (and the anonymous part of it: the heap,
# the driver's buffers and thread stacks, without the mapped libraries) and the machine's load, then
# ended with SIGTERM (exit 0).
#   tools/soak.sh [MINUTES] [PROGRAM]      defaults: 30 and build/release/app/tarrowind
# The writable folder and the screenshots go to a new temporary folder, printed at the start. The last
# line compares the last minute's memory with the third minute's, after the start-up has settled.
set -euo pipefail
minutes=${1:-30}
program=${2:-"$(cd "$(dirname "$0")/.." && pwd)/build/release/app/tarrowind"}
if ! [[ $minutes =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: tools/soak.sh [MINUTES] [PROGRAM]" >&2
    exit 2
fi
if [ ! -x "$program" ]; then
    echo "soak: no program at $program (build it with ./play.sh --help)" >&2
    exit 2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tarrowind-soak.XXXXXX")
echo "soak: $minutes minutes of $program; files in $work"

"$program" --headless --autoplay --out "$work/out" --data-dir "$work/data" >"$work/log.txt" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true' EXIT

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0; }
anon_kib() { awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0; }
third=0
last=0
for ((minute = 1; minute <= minutes; ++minute)); do
    sleep 60
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "soak: the program ended early; its log:" >&2
        tail -20 "$work/log.txt" >&2
        exit 1
    fi
    last=$(rss_kib)
    anon=$(anon_kib)
    [ "$minute" -eq 3 ] && third=$last
    overs=$(find "$work/out" -name 'gameover-*.png' | wc -l)
    load=$(cut -d' ' -f1 /proc/loadavg)
    awk -v m="$minute" -v k="$last" -v a="$anon" -v o="$overs" -v l="$load" \
        'BEGIN { printf "minute %3d: rss %7.1f MiB (anonymous %6.1f), game overs %d, load %s\n", m, k / 1024, a / 1024, o, l }'
done
trap - EXIT
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
tail -1 "$work/log.txt"
if [ "$third" -gt 0 ]; then
    awk -v m="$minutes" -v a="$third" -v b="$last" -v s="$status" \
        'BEGIN { printf "soak: rss from minute 3 to minute %d: %+.1f MiB; exit status %d\n", m, (b - a) / 1024, s }'
fi
exit "$status"
