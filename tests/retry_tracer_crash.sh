#!/usr/bin/env bash
# Runs one test command (the sanitizer builds' test launcher). When the run failed only because
# LeakSanitizer's own tracer crashed while stopping the process's threads at exit ("Tracer caught
# signal"), the check never ran: the command runs again, at most twice more. A leak, a failed test or
# any other crash stands as it is. The tracer's crash comes and goes with the machine's load, after
# tests that passed; it is the sanitizer's, not the code's.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2 3; do
    "$@" >"$log" 2>&1
    rc=$?
    cat "$log"
    if [ "$rc" -eq 0 ] || ! grep -q "Tracer caught signal" "$log" || grep -q "ERROR: LeakSanitizer: detected" "$log"; then
        exit "$rc"
    fi
    [ "$attempt" -lt 3 ] && echo "retry_tracer_crash: LeakSanitizer's tracer crashed (attempt $attempt); running again" >&2
done
exit "$rc"
