#!/usr/bin/env bash
# Runs a command under an X server of its own. The display number is one that no other server uses,
# by its lock file or by its socket: a chroot shares the host's abstract sockets, where a client
# would otherwise reach the host's server of the same number. A number taken meanwhile by another
# run makes the server fail, and the next one is tried. The server resets when its last client
# leaves, as one started by hand does, so a program that lets go of the display before it opens its
# window meets it in the middle of a reset here too.
# Usage: run_in_xvfb.sh [-s "server arguments"] command [arguments...]
set -euo pipefail
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
    server_args=$2
    shift 2
fi
display_file=$(mktemp)
server_log=$(mktemp)
server=
cleanup() {
    [ -n "$server" ] && { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
    rm -f "$display_file" "$server_log"
}
trap cleanup EXIT

taken() { # number: a lock file, a socket file or an abstract socket of that display
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] ||
        grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

# Starts a server on display $1; true once it accepts connections.
start() {
    : >"$display_file"
    # shellcheck disable=SC2086 # the server's arguments are words
    Xvfb ":$1" -displayfd 3 -nolisten tcp $server_args 3>"$display_file" 2>"$server_log" &
    server=$!
    for _ in $(seq 200); do
        grep -q . "$display_file" && return 0
        kill -0 "$server" 2>/dev/null || { wait "$server" 2>/dev/null || true; server=; return 1; }
        sleep 0.05
    done
    return 1
}

number=$((10 + RANDOM % 500))
for _ in $(seq 50); do
    number=$((number + 1))
    taken "$number" && continue
    start "$number" && break
    [ -n "$server" ] && { echo "run_in_xvfb: Xvfb gave no display in 10 s" >&2; exit 1; }
done
[ -n "$server" ] || { echo "run_in_xvfb: no display could be started" >&2; exit 1; }
status=0
DISPLAY=":$number" "$@" || status=$?
# A server that ended under the command explains a window that went missing.
if ! kill -0 "$server" 2>/dev/null; then
    echo "run_in_xvfb: the X server on :$number ended during the command:" >&2
    tail -n 5 "$server_log" >&2
fi
exit "$status"
