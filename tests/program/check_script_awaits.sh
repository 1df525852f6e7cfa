#!/usr/bin/env bash
# A script's await that never comes: on a fresh folder (the tutorial first) keys' "await title" is never
# met, so the run ends with a message and status 1, in a window at the frame limit, and headless
# without one after the await's bound. A headless run of a script with a line that needs a window (a
# tap, a close) is refused before the launch, status 2, naming the line, the data and --out folders
# untouched: headless asked, or a display named that no server answers; a display that answers but
# cannot open the window (no GLX) is refused at the launch, before the game's. A script of state lines
# and awaits runs headless; one whose turn the frame budget ends the run before (turns count from 0:
# with --frames 10 the last is 9) fails the script naming its line.
# Usage: check_script_awaits.sh <tarrowind> <scripts folder> <output folder>
set -euo pipefail
xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/run_in_xvfb.sh"
program=$1
scripts=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

# expect_await_failure name, command...: status 1 and the message naming the await.
expect_await_failure() {
    local name=$1
    shift
    local status=0
    timeout 240 "$@" >"$out/$name.log" 2>&1 || status=$?
    if [ "$status" -ne 1 ] || ! grep -q "script .* failed: await title at turn .*: not there .*screen=tutorial" "$out/$name.log"; then
        echo "$name: status $status (want 1 and the await's message):" >&2
        tail -20 "$out/$name.log" >&2
        exit 1
    fi
}
mkdir -p "$out/fresh-window/data" "$out/fresh-headless/data"
expect_await_failure fresh-window "$xvfb" "$program" --window 270x480 --frames 120 \
    --data-dir "$out/fresh-window/data" --out "$out/fresh-window" --script "$scripts/keys.script"
printf '0 await title\n' >"$out/await-title.script"
expect_await_failure fresh-headless "$program" --headless --window 64x96 --data-dir "$out/fresh-headless/data" \
    --out "$out/fresh-headless" --script "$out/await-title.script"

# expect_refusal name, line, verb, command...: status 2 and the message naming the line.
expect_refusal() {
    local name=$1 line=$2 verb=$3
    shift 3
    local status=0
    timeout 240 "$@" >"$out/$name.log" 2>&1 || status=$?
    if [ "$status" -ne 2 ] ||
        ! grep -q "^tarrowind: --script .*: line $line: \"$verb\" needs a window; this run is headless\$" "$out/$name.log"; then
        echo "$name: status $status (want 2 and the refusal naming line $line):" >&2
        tail -20 "$out/$name.log" >&2
        exit 1
    fi
}
printf '0 state\n\n5 tap 400 300\n6 close\n' >"$out/tap.script"
printf '0 state\n5 close\n' >"$out/close.script"
# A folder in use keeps its files as they were; a folder not there is not made.
mkdir -p "$out/refused-headless/data"
printf 'kept\n' >"$out/refused-headless/data/defaults.plist"
before=$(ls -la --time-style=full-iso "$out/refused-headless/data")
expect_refusal refused-headless 3 tap "$program" --headless --window 64x96 --data-dir "$out/refused-headless/data" \
    --out "$out/refused-headless/out" --script "$out/tap.script"
if [ "$(ls -la --time-style=full-iso "$out/refused-headless/data")" != "$before" ] ||
    [ -e "$out/refused-headless/out" ]; then
    echo "refused-headless: the data or --out folder was touched:" >&2
    ls -la "$out/refused-headless" "$out/refused-headless/data" >&2
    exit 1
fi
# With the built-in player and no frame limit, a close would have ended nothing.
expect_refusal refused-autoplay 2 close "$program" --headless --autoplay --window 64x96 \
    --data-dir "$out/refused-autoplay/data" --out "$out/refused-autoplay/out" --script "$out/close.script"
expect_refusal refused-no-server 3 tap env -u WAYLAND_DISPLAY DISPLAY=:64999 "$program" --window 64x96 \
    --data-dir "$out/refused-no-server/data" --out "$out/refused-no-server/out" --script "$out/tap.script"
for name in refused-autoplay refused-no-server; do
    test ! -e "$out/$name" || { echo "$name: a folder was made:" >&2; ls -laR "$out/$name" >&2; exit 1; }
done
grep -q "^tarrowind: no window (" "$out/refused-no-server.log" ||
    { echo "refused-no-server: no line on the missing window" >&2; exit 1; }
expect_refusal refused-no-glx 3 tap env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$xvfb" -s "-screen 0 640x480x24 -extension GLX" \
    "$program" --window 64x96 --data-dir "$out/refused-no-glx/data" --out "$out/refused-no-glx/out" \
    --script "$out/tap.script"
if ! grep -q "^FrameLoop: no window (GLX is not supported); going on headless\$" "$out/refused-no-glx.log" ||
    grep -q "^script: " "$out/refused-no-glx.log"; then
    echo "refused-no-glx: want the fallback's line and no script line run:" >&2
    tail -20 "$out/refused-no-glx.log" >&2
    exit 1
fi

# Headless, a script of state lines and awaits runs as in a window. Turns count from 0: with --frames 10
# turn 9 is the last, so a line at turn 10 is never done and fails the script naming it.
printf '0 state\n0 await tutorial\n2 state\n' >"$out/headless-only.script"
printf '0 state\n9 state\n10 state\n' >"$out/headless-late.script"
for name in headless-only headless-late; do
    mkdir -p "$out/$name/data"
    status=0
    timeout 240 "$program" --headless --frames 10 --window 64x96 --data-dir "$out/$name/data" --out "$out/$name" \
        --script "$out/$name.script" >"$out/$name.log" 2>&1 || status=$?
    states=$(grep -c "^script: frame " "$out/$name.log" || true)
    want=0
    [ "$name" = headless-late ] && want=1
    if [ "$status" -ne "$want" ] || [ "$states" -ne 2 ] || grep -q "needs a window" "$out/$name.log"; then
        echo "$name: status $status, $states state lines (want $want and 2, no refusal):" >&2
        tail -20 "$out/$name.log" >&2
        exit 1
    fi
done
grep -q "^script: frame 9: " "$out/headless-late.log" &&
    grep -q "failed: state (line 3): the run ended before its turn$" "$out/headless-late.log" ||
    { echo "headless-late: turn 9 not done, or the failure does not name line 3:" >&2; tail -20 "$out/headless-late.log" >&2; exit 1; }
