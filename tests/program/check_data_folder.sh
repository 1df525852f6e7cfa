#!/usr/bin/env bash
# One running copy per data folder, and a start-up sweep that stays inside it.
# - A first copy runs and holds its folder; while it is stopped with files of writes in flight beside
#   its own (planted here), a second copy on the same --data-dir says in one line that the folder is in
#   use and ends with 2, having read, swept and written nothing (its --screenshot folder is not even
#   made). Once the first has ended, a new copy runs and sweeps as usual.
# - The same for the default folder ($XDG_DATA_HOME/tarrowind), here held by flock(1).
# - shares/ and outbox/ that are links to folders elsewhere are not followed: the temporary-looking
#   files there stay, while the folder's own leftovers go.
# Usage: check_data_folder.sh <tarrowind> <output folder>
set -uo pipefail
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every file and folder under a folder with its kind, size, mode, time and content digest.
snapshot() {
    (cd "$1" && find . -printf '%p %y %s %m %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0r sha256sum)
}

# expect_refused NAME COMMAND...: a second copy on a held folder ends with 2 and one line saying so.
expect_refused() {
    local name=$1
    shift
    local status=0
    timeout 60 "$@" --headless --frames 20 --window 64x96 --screenshot "$out/$name-second/shot.png" \
        >"$out/$name-second.out" 2>"$out/$name-second.err" || status=$?
    [ "$status" -eq 2 ] || fail "$name: the second copy ended with $status, not 2"
    [ "$(wc -l <"$out/$name-second.err")" -eq 1 ] && grep -q "is in use by another copy" "$out/$name-second.err" ||
        { fail "$name: the second copy did not say in one line that the folder is in use:"; cat "$out/$name-second.err" >&2; }
    [ ! -s "$out/$name-second.out" ] || { fail "$name: the second copy logged:"; head -5 "$out/$name-second.out" >&2; }
    [ ! -e "$out/$name-second" ] || fail "$name: the second copy made its screenshot folder"
}

# --- A second copy beside a running first one --------------------------------------------------------
data=$out/held/data
mkdir -p "$data/shares"
"$program" --headless --window 64x96 --data-dir "$data" >"$out/held-first.log" 2>&1 &
first=$!
# The first holds the folder once its lock shows in the kernel's table (a probe of our own could take
# the lock itself at the wrong moment), and has launched once it has written its notifications and
# catches SIGTERM (bit 15 of SigCgt), which then ends it with 0.
held=
for _ in $(seq 600); do
    caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$first/status" 2>/dev/null || echo 0)
    if grep -q "FLOCK .* $first " /proc/locks && [ -s "$data/notifications.json" ] &&
        (((16#${caught:-0} >> 14) & 1)); then
        held=1
        break
    fi
    kill -0 "$first" 2>/dev/null || break
    sleep 0.1
done
[ -n "$held" ] || { fail "the first copy never held its folder"; tail -20 "$out/held-first.log" >&2; }
kill -STOP "$first"
# Files of the first copy's writes in flight, as a stop mid-save leaves them.
in_flight=("$data/.secure.tmp.AbC123" "$data/.notifications.json.tmp.ZZZZZZ" "$data/shares/.1-2-3.json.tmp.Ab12Cd")
for file in "${in_flight[@]}"; do
    printf 'in flight' >"$file"
done
before=$(snapshot "$data")
expect_refused held "$program" --data-dir "$data"
[ "$before" = "$(snapshot "$data")" ] || { fail "the second copy changed the folder:";
    diff <(echo "$before") <(snapshot "$data") >&2; }
kill -CONT "$first"
kill -TERM "$first"
status=0
wait "$first" || status=$?
[ "$status" -eq 0 ] || fail "the first copy ended with $status"
grep -q "rename failed" "$out/held-first.log" && fail "the first copy lost a write"
# Free again: a new copy runs, and sweeps what a write in flight left.
timeout 120 "$program" --headless --frames 3 --window 64x96 --data-dir "$data" >"$out/held-third.log" 2>&1 ||
    { fail "a copy after the first ended did not run"; tail -20 "$out/held-third.log" >&2; }
for file in "${in_flight[@]}"; do
    [ ! -e "$file" ] || fail "$file was not swept once the folder was free"
done
[ -f "$data/tarrowind.lock" ] || fail "the lock file went"

# --- The default folder ------------------------------------------------------------------------------
mkdir -p "$out/xdg/tarrowind"
printf 'in flight' >"$out/xdg/tarrowind/.secure.tmp.AbC123"
: >"$out/xdg/tarrowind/tarrowind.lock" # as a first copy leaves it
before=$(snapshot "$out/xdg")
# flock(1) holds the lock while the program runs (-o: the program does not inherit it).
expect_refused default env XDG_DATA_HOME="$out/xdg" flock -o "$out/xdg/tarrowind/tarrowind.lock" "$program"
[ "$before" = "$(snapshot "$out/xdg")" ] || { fail "the second copy changed the default folder:";
    diff <(echo "$before") <(snapshot "$out/xdg") >&2; }
XDG_DATA_HOME="$out/xdg" timeout 120 "$program" --headless --frames 3 --window 64x96 >"$out/default.log" 2>&1 ||
    { fail "a copy on the free default folder did not run"; tail -20 "$out/default.log" >&2; }
[ ! -e "$out/xdg/tarrowind/.secure.tmp.AbC123" ] || fail "the free default folder was not swept"

# --- Linked shares/ and outbox/ ----------------------------------------------------------------------
data=$out/linked/data
elsewhere=$out/linked/elsewhere
mkdir -p "$data" "$elsewhere/shares" "$elsewhere/outbox"
ln -s "$elsewhere/shares" "$data/shares"
ln -s "$elsewhere/outbox" "$data/outbox"
outside=("$elsewhere/shares/.1-2-3.json.tmp.Ab12Cd" "$elsewhere/shares/.a.jpg.tmp.Zx81Qp"
    "$elsewhere/outbox/.1-2-3.eml.tmp.Mm0Nn1" "$elsewhere/outbox/.b.eml.tmp.AAAAAA")
for file in "${outside[@]}"; do
    printf 'not ours' >"$file"
done
printf 'x' >"$data/.secure.tmp.AbC123"
timeout 120 "$program" --headless --frames 3 --window 64x96 --data-dir "$data" >"$out/linked.log" 2>&1 ||
    { fail "the run with linked folders failed"; tail -20 "$out/linked.log" >&2; }
for file in "${outside[@]}"; do
    [ "$(cat "$file" 2>/dev/null)" = "not ours" ] || fail "$file outside the data folder was removed"
done
[ -L "$data/shares" ] && [ -L "$data/outbox" ] || fail "a linked folder was replaced"
[ ! -e "$data/.secure.tmp.AbC123" ] || fail "the data folder's own leftover was not swept"

exit $((failures > 0))
