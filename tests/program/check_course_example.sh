#!/usr/bin/env bash
# The course server's docs followed as they stand: docs/course_example.py writes the archive, the docs'
# two lines (on a free port instead of 8000) point a fresh writable folder at a local server and run
# it. The program headless with the built-in player stores the archive with map_build 2 and its runs
# draw the example's patterns; the next launch asks for b=2, is answered 204 and changes nothing.
# Usage: check_course_example.sh <tarrowind> <docs folder> <output folder>
set -euo pipefail
program=$1
docs=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
cd "$out"

fail() {
    echo "$1" >&2
    for f in server.log launch1.log launch2.log; do
        [ -f "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }
    done
    exit 1
}

# The two lines of the docs' shell block, on a port free on this machine.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
point=$(grep -m1 '^mkdir -p data && echo' "$docs/COURSE_SERVER.md") || fail "no first line in the docs"
serve=$(grep -m1 '^cd courses && python3 -c' "$docs/COURSE_SERVER.md") || fail "no server line in the docs"
point=${point//8000/$port}
serve=${serve//8000/$port}

python3 "$docs/course_example.py" courses/maps.dat
eval "$point"
# The server becomes the subshell's own process, so its id is the one to end.
(eval "${serve/"&& python3"/"&& exec python3"}") >server.log 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
up=0
for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && { up=1; break; }
    sleep 0.1
done
[ "$up" = 1 ] || fail "the docs' server did not start"

"$program" --headless --autoplay --frames 3600 --window 270x480 --data-dir data --out shots >launch1.log 2>&1 ||
    fail "first launch: exit status $?"
grep -q 'GET /api/quorim/maps?v=1&b=1 ' server.log || fail "no request for b=1"
cmp -s courses/maps.dat data/maps.dat || fail "data/maps.dat is not the example archive"
grep -A1 '<key>map_build</key>' data/defaults.plist | grep -q '<integer>2</integer>' || fail "map_build is not 2"
drawn=$(grep -E '^Got level:[0-9]+, name:' launch1.log) || fail "no pattern drawn"
other=$(grep -vE 'name:example-' <<<"$drawn" || true)
[ -z "$other" ] || fail "patterns not from the example: $(head -1 <<<"$other")"
echo "$(wc -l <<<"$drawn") patterns drawn, e.g. $(head -1 <<<"$drawn")"

"$program" --headless --frames 300 --window 270x480 --data-dir data >launch2.log 2>&1 ||
    fail "second launch: exit status $?"
grep -q 'GET /api/quorim/maps?v=1&b=2 .* 204' server.log || fail "no 204 for b=2"
grep -q 'PlatformBridge: download refused (empty body)' launch2.log || fail "the 204 was not refused"
cmp -s courses/maps.dat data/maps.dat || fail "data/maps.dat changed"
grep -A1 '<key>map_build</key>' data/defaults.plist | grep -q '<integer>2</integer>' || fail "map_build changed"
