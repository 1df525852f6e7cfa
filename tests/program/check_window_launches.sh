#!/usr/bin/env bash
# Window launches on a bare X server: each of 32 launches (`--frames 3 --window 540x960`, a fresh data
# folder) gets an Xvfb of its own that resets when its last client leaves, as one started by hand does,
# and every launch must open its window: none may log "no window" or end non-zero. Four launch at a
# time, which adds load: under load a server's reset takes longest. Skipped (77) without Xvfb.
# Usage: check_window_launches.sh <tarrowind> <output folder>
set -euo pipefail
xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/run_in_xvfb.sh"
program=$1
out=$2
launches=32
lanes=4
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
rm -rf "$out"
mkdir -p "$out"

lane() { # first launch number: every lanes-th launch from there, one after another
    local i status
    for ((i = $1; i <= launches; i += lanes)); do
        status=0
        env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 180 "$xvfb" -s "-screen 0 1080x1920x24" \
            "$program" --frames 3 --window 540x960 --data-dir "$out/$i/data" >"$out/$i.log" 2>&1 || status=$?
        echo "$status" >"$out/$i.status"
    done
}

pids=()
for ((l = 1; l <= lanes; ++l)); do
    lane "$l" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

failures=0
for ((i = 1; i <= launches; ++i)); do
    status=$(cat "$out/$i.status" 2>/dev/null || echo missing)
    if [ "$status" != 0 ] || grep -q "no window" "$out/$i.log"; then
        echo "FAIL: launch $i (status $status):"
        cat "$out/$i.log"
        failures=$((failures + 1))
    fi
done
echo "window launches: $((launches - failures)) of $launches opened their window"
exit $((failures > 0))
