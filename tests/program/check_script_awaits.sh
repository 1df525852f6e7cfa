#!/usr/bin/env bash
# A script's await that never comes: on a fresh folder (the tutorial first) keys' "await title" is never
# met, so the run ends with a message and status 1, in a window at the frame limit, and headless
# without one after the await's bound. Headless, a script's window event (a close) fails it at once,
# instead of a run that would never end; only a script with such a line is warned of at the start, and
# one whose turn the frame budget ends the run before fails the script naming its line.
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

# Headless with the built-in player and no frame limit: only the script's failure ends the run.
printf '0 state\n5 close\n' >"$out/close.script"
mkdir -p "$out/headless-close/data"
status=0
timeout 240 "$program" --headless --autoplay --window 64x96 --data-dir "$out/headless-close/data" \
    --out "$out/headless-close" --script "$out/close.script" >"$out/headless-close.log" 2>&1 || status=$?
if [ "$status" -ne 1 ] || ! grep -q "script .* failed: close at turn 5 needs a window" "$out/headless-close.log"; then
    echo "headless-close: status $status (want 1 and the message):" >&2
    tail -20 "$out/headless-close.log" >&2
    exit 1
fi

# Headless, a script of state lines and awaits runs as in a window: no warning that it needs one. A
# script with a key line is warned of at the start, once; the run ends before the key's turn, which
# fails the script naming it.
printf '0 state\n0 await tutorial\n2 state\n' >"$out/headless-only.script"
printf '0 state\n100000 key space down\n' >"$out/headless-key.script"
for name in headless-only headless-key; do
    mkdir -p "$out/$name/data"
    status=0
    timeout 240 "$program" --headless --frames 10 --window 64x96 --data-dir "$out/$name/data" --out "$out/$name" \
        --script "$out/$name.script" >"$out/$name.log" 2>&1 || status=$?
    warnings=$(grep -c -- "--script needs a window" "$out/$name.log" || true)
    states=$(grep -c "^script: frame " "$out/$name.log" || true)
    want=0
    [ "$name" = headless-key ] && want=1
    if [ "$status" -ne "$want" ] || [ "$warnings" -ne "$want" ] || [ "$states" -lt 1 ]; then
        echo "$name: status $status, $warnings warnings, $states state lines (want $want, $want, at least 1):" >&2
        tail -20 "$out/$name.log" >&2
        exit 1
    fi
done
grep -q "failed: key space down (line 2): the run ended before its turn$" "$out/headless-key.log" ||
    { echo "headless-key: the failure does not name the key's line:" >&2; tail -20 "$out/headless-key.log" >&2; exit 1; }
