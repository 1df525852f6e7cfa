#!/usr/bin/env bash
# The arguments ./play.sh starts the program with: the built-in player for a minute where no display
# server answers (no display named, a DISPLAY or WAYLAND_DISPLAY with nothing behind it), what was
# given kept; nothing added where an X server (Xvfb) answers.
# Usage: check_play_args.sh <project folder>
set -uo pipefail
xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/run_in_xvfb.sh"
cd "$1"
failures=0

check() { # expected, environment ('-' for none), arguments...
    local want=$1 environment=$2
    shift 2
    local got
    if [ "$environment" = - ]; then
        got=$(env -u DISPLAY -u WAYLAND_DISPLAY python3 scripts/play_args.py "$@" | tr '\0' ' ')
    else
        got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$environment" python3 scripts/play_args.py "$@" | tr '\0' ' ')
    fi
    if [ "$got" != "$want" ]; then
        echo "FAIL: $environment $* -> '$got' (want '$want')"
        failures=$((failures + 1))
    fi
}

check "--autoplay --frames 3600 " -
check "--headless --frames 60 --screenshot out/first.png --autoplay " - --headless --frames 60 --screenshot out/first.png
check "--autoplay --frames 3600 " DISPLAY=:64999
check "--autoplay --frames 3600 " DISPLAY=localhost:64999
check "--autoplay --frames 3600 " WAYLAND_DISPLAY=wayland-64999
check "--frames 5 --autoplay " DISPLAY=:64999 --frames 5 --autoplay

got=$(env -u WAYLAND_DISPLAY "$xvfb" python3 scripts/play_args.py --window 64x96 | tr '\0' ' ')
[ "$got" = "--window 64x96 " ] || { echo "FAIL: under Xvfb -> '$got'"; failures=$((failures + 1)); }
exit $((failures > 0))
