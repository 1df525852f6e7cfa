#!/usr/bin/env bash
# A script's await that never comes: on a fresh folder (the tutorial first) keys' "await title" is never
# met, so the run ends with a message and status 1, in a window at the frame limit, and headless
# without one after the await's bound.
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

