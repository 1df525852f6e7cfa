#!/usr/bin/env bash
# Runs a command under an X server of its own. Xvfb picks a free display itself (-displayfd), so
# runs side by side never take the same number or talk to each other's server.
# Usage: run_in_xvfb.sh [-s "server arguments"] command [arguments...]
set -euo pipefail
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
    server_args=$2
    shift 2
fi
display_file=$(mktemp)
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$display_file" 2>/dev/null &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -f "$display_file"
}
trap cleanup EXIT
# The server writes its display number once it accepts connections.
for _ in $(seq 200); do
    grep -q . "$display_file" && break
    kill -0 "$server" 2>/dev/null || { echo "run_in_xvfb: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
number=$(head -n 1 "$display_file")
[ -n "$number" ] || { echo "run_in_xvfb: Xvfb gave no display in 10 s" >&2; exit 1; }
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
