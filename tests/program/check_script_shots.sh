#!/usr/bin/env bash
# A script's shots at the end of a windowed run with --screenshot:
#   last-frame: a shot asked on the turn the window closes shares the last frame with the screenshot,
#               and both are written (exit 0);
#   minimised:  a shot asked while minimised, then a close: no frame is drawn after it, so the script
#               fails naming its line (exit 1), and the screenshot is still written from the frame
#               buffer;
#   never-shot, never-await: a shot and an await whose turn comes after the run's last frame (the
#               frame budget ends it first) are never done: the script fails naming the line (exit 1),
#               the shot asked before it is written, and so is the screenshot;
#   drag-released, drag-held: a drag of 6 turns from turn 4 is released on turn 9, the last of a run
#               of 10 frames (exit 0); one from turn 5 would be released after it, so the mouse is
#               still held when the run ends and the script fails naming the drag's line (exit 1).
# Usage: check_script_shots.sh <tarrowind> <output folder>
set -euo pipefail
xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/run_in_xvfb.sh"
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"

run() { # name, wanted status, script text, extra options...
    local name=$1 want=$2
    mkdir -p "$out/$name/data"
    printf '%b' "$3" >"$out/$name.script"
    shift 3
    local status=0
    timeout 240 "$xvfb" "$program" --window 270x480 --data-dir "$out/$name/data" --out "$out/$name" \
        --screenshot "$out/$name/final.png" --script "$out/$name.script" "$@" >"$out/$name.log" 2>&1 || status=$?
    if [ "$status" -ne "$want" ]; then
        echo "$name: exit status $status (want $want)" >&2
        tail -20 "$out/$name.log" >&2
        exit 1
    fi
    test -s "$out/$name/final.png" || { echo "$name: no final.png" >&2; exit 1; }
}

run last-frame 0 '0 state\n30 shot last\n30 close\n'
test -s "$out/last-frame/last.png" || { echo "last-frame: no last.png" >&2; exit 1; }

run minimised 1 '10 minimise\n20 shot minimised\n30 close\n'
grep -q "failed: shot minimised (line 2): no frame was drawn after it" "$out/minimised.log" ||
    { echo "minimised: the failure does not name the shot's line:" >&2; tail -20 "$out/minimised.log" >&2; exit 1; }
test ! -e "$out/minimised/minimised.png" || { echo "minimised: minimised.png written without a frame" >&2; exit 1; }

# The budget ends the run at frame 10, long before turn 200.
for line in "shot never" "await run"; do
    name=never-${line%% *}
    run "$name" 1 "3 shot early\n200 $line\n" --frames 10
    grep -q "failed: $line (line 2): the run ended before its turn\$" "$out/$name.log" ||
        { echo "$name: the failure does not name the line never reached:" >&2; tail -20 "$out/$name.log" >&2; exit 1; }
    test -s "$out/$name/early.png" || { echo "$name: no early.png" >&2; exit 1; }
done
test ! -e "$out/never-shot/never.png" || { echo "never-shot: never.png written" >&2; exit 1; }

run drag-released 0 '3 shot early\n4 drag 400 300 400 900 6\n' --frames 10
run drag-held 1 '3 shot early\n5 drag 400 300 400 900 6\n' --frames 10
grep -q "failed: drag (line 2): the run ended before its release\$" "$out/drag-held.log" ||
    { echo "drag-held: the failure does not name the drag's line:" >&2; tail -20 "$out/drag-held.log" >&2; exit 1; }
