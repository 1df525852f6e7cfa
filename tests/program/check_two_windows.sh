#!/usr/bin/env bash
# Two copies of the program in windows on one X server with no window manager, where each window takes
# the focus as it is shown. The first, in a run, loses the focus to the second: the run pauses with the
# settings panel up and the window goes on drawing: the shots its script asks for every 30 turns are
# still written after the second copy has shown its title and closed, and its state lines say it is
# not in the background. The check then ends it before its script's end, which fails the script (status
# 1) naming the first line the run never reached, and nothing else. Skipped (77) without Xvfb.
# Usage: check_two_windows.sh <tarrowind> <output folder>
set -euo pipefail
xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/run_in_xvfb.sh"
program=$1
out=$2
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
rm -rf "$out"
mkdir -p "$out"

# The second's folder has the tutorial done, so it shows the title. The first's is new: its Play starts
# the tutorial's run, which waits for a touch, so the run is still on whenever the second window comes.
# Its script then asks for a shot and a state line every 30 turns (the check ends it sooner).
mkdir -p "$out/first/data" "$out/second/data"
cat >"$out/second/data/defaults.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>help</key><false/></dict></plist>
PLIST
{
    echo "0 await tutorial"
    echo "60 tap 400 496"
    echo "90 state"
    for turn in $(seq 120 30 18000); do
        echo "$turn shot $turn"
        echo "$turn state"
    done
} >"$out/first.script"
printf '0 await title\n0 state\n30 close\n' >"$out/second.script"

# In the display: the first copy; once its run is on, the second one to its end; then the first's
# pictures are counted until three more have come (or 120 s have passed); then the first is closed
# (SIGTERM reaches its window as a quit).
"$xvfb" bash -c '
    program=$1
    out=$2
    shots() { find "$out/first" -maxdepth 1 -name "[0-9]*.png" | wc -l; }
    "$program" --window 270x480 --data-dir "$out/first/data" --out "$out/first" \
        --script "$out/first.script" >"$out/first.log" 2>&1 &
    first=$!
    for _ in $(seq 1200); do
        grep -q "^script: " "$out/first.log" && break
        kill -0 "$first" 2>/dev/null || break
        sleep 0.1
    done
    "$program" --window 270x480 --data-dir "$out/second/data" --out "$out/second" \
        --script "$out/second.script" >"$out/second.log" 2>&1 || echo "second: exit status $?" >>"$out/second.log"
    before=$(shots)
    echo "$before" >"$out/shots-before"
    for _ in $(seq 1200); do
        [ "$(shots)" -ge $((before + 3)) ] && break
        kill -0 "$first" 2>/dev/null || break
        sleep 0.1
    done
    echo "$(shots)" >"$out/shots-after"
    kill -TERM "$first" 2>/dev/null || true
    for _ in $(seq 300); do
        kill -0 "$first" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$first" 2>/dev/null && echo "first: still running 30 s after SIGTERM" >>"$out/first.log"
    wait "$first" || echo "first: exit status $?" >>"$out/first.log"
' two-windows "$program" "$out"

fail() {
    echo "$1" >&2
    for name in first second; do
        echo "--- $name.log" >&2
        tail -8 "$out/$name.log" >&2
    done
    exit 1
}
! grep -q "exit status\|still running" "$out/second.log" || fail "the second copy ended with a failure"
! grep -q "still running" "$out/first.log" || fail "the first copy did not end"
grep -q "^first: exit status 1$" "$out/first.log" &&
    grep -Eq "failed: (shot [0-9]+|state) \(line [0-9]+\): the run ended before its turn$" "$out/first.log" ||
    fail "the first copy's script did not fail by the line its run never reached alone"
grep -q "^script: frame [0-9]*: screen=title" "$out/second.log" || fail "the second copy showed no title"
before=$(cat "$out/shots-before")
after=$(cat "$out/shots-after")
[ "$after" -ge $((before + 3)) ] ||
    fail "the first copy wrote $((after - before)) pictures after the second one's window came (want 3 or more)"
last=$(grep "^script: " "$out/first.log" | tail -1 | sed 's/^script: frame [0-9]*: //')
[ "$last" = "screen=tutorial playing=1 paused=1 settings=1 exit=0 leaderboard=0 background=0" ] ||
    fail "the first copy's last state: $last (want its run paused with the settings panel, not in the background)"
echo "two windows: the first drew $((after - before)) pictures after the second came, its run paused"
