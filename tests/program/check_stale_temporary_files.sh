#!/usr/bin/env bash
# A launch removes the temporary files that atomic writes killed midway left beside the files the
# program writes (".<name>.tmp." and six letters or digits): the save and settings files, the
# notifications, the leaderboard and its copies kept aside (".bad", ".bad.1" ... ".bad.99", written
# atomically once all hundred names are taken), the downloaded course, the shared snapshot, the
# --screenshot picture, and any in shares/ and outbox/, which the program owns whole. Nothing else goes:
# the real files, names that only look alike, a folder or a link under such a name, and the temporary
# file of a name the program does not write (the legacy settings file "UserDefault.xml" is only read and
# removed) all stay.
# Usage: check_stale_temporary_files.sh <tarrowind> <output folder>
set -euo pipefail
program=$1
out=$2
rm -rf "$out"
data=$out/data
shots=$out/shots
mkdir -p "$data/shares" "$data/outbox" "$shots"

stale=(
    "$data/.secure.tmp.AbC123" "$data/.secure.bak.tmp.x9Y8z7" "$data/.defaults.plist.tmp.Q1w2E3"
    "$data/.notifications.json.tmp.ZZZZZZ" "$data/.leaderboard.json.tmp.000000" "$data/.maps.dat.tmp.aB3dE5"
    "$data/.leaderboard.json.bad.tmp.Bd0000" "$data/.leaderboard.json.bad.37.tmp.Bd0037"
    "$data/.zvk.jpg.tmp.k9K9k9" "$data/shares/.1700000000-42-1.json.tmp.Ab12Cd"
    "$data/shares/.message-1700000000.jpg.tmp.Zx81Qp" "$data/outbox/.1700000000-42-1.eml.tmp.Mm0Nn1"
    "$shots/.last.png.tmp.Sc4eEn"
)
kept=(
    "$data/leaderboard.json" "$data/shares/1700000000-42-1.json" "$data/outbox/1700000000-42-1.eml"
    "$data/.notifications.json.tmp.AbC12" "$data/.notifications.json.tmp.AbC1234"
    "$data/.notifications.json.tmp.AbC-12" "$data/notifications.json.tmp.AbC123" "$data/.other.json.tmp.AbC123"
    "$data/shares/.x.json.tmp.AbC12" "$data/shares/.x.json.tmp.Ab_123" "$data/shares/x.json.tmp.AbC123"
    "$data/shares/..tmp.AbC123" "$shots/.other.png.tmp.AbC123" "$data/.UserDefault.xml.tmp.AbC123"
    "$data/.leaderboard.json.bad.100.tmp.AbC123" "$data/.leaderboard.json.bad.07.tmp.AbC123"
)
for file in "${stale[@]}" "${kept[@]}"; do
    printf 'x' >"$file"
done
printf '[]\n' >"$data/leaderboard.json"
folders=("$data/.maps.dat.tmp.Fold3r" "$data/shares/.x.json.tmp.Fold3r")
links=("$data/.leaderboard.json.tmp.L1nk00" "$data/shares/.x.json.tmp.L1nk00")
mkdir "${folders[@]}"
for link in "${links[@]}"; do
    ln -s "$data/leaderboard.json" "$link"
done

"$program" --headless --frames 3 --window 64x96 --data-dir "$data" --screenshot "$shots/last.png" \
    >"$out/log.txt" 2>&1 || { echo "exit status $?" >&2; tail -20 "$out/log.txt" >&2; exit 1; }

failures=0
for file in "${stale[@]}"; do
    if [ -e "$file" ] || [ -L "$file" ]; then
        echo "FAIL: $file was left" >&2
        failures=$((failures + 1))
    fi
done
for file in "${kept[@]}"; do
    [ -f "$file" ] || { echo "FAIL: $file was removed" >&2; failures=$((failures + 1)); }
done
for folder in "${folders[@]}"; do
    [ -d "$folder" ] || { echo "FAIL: the folder $folder was removed" >&2; failures=$((failures + 1)); }
done
for link in "${links[@]}"; do
    [ -L "$link" ] || { echo "FAIL: the link $link was removed" >&2; failures=$((failures + 1)); }
done
[ "$(cat "$data/leaderboard.json")" = "[]" ] || { echo "FAIL: leaderboard.json changed" >&2; failures=$((failures + 1)); }
# Nothing else of that look is in either folder: no temporary file of the launch's own writes stays.
left=$(cd "$out" && find . -name '*.tmp.*' | sort)
expected=$(cd "$out" && for path in "${kept[@]}" "${folders[@]}" "${links[@]}"; do
    [[ $path == *.tmp.* ]] && echo ".${path#"$out"}"
done | sort)
if [ "$left" != "$expected" ]; then
    echo "FAIL: temporary-looking names left:" >&2
    diff <(echo "$expected") <(echo "$left") >&2 || true
    failures=$((failures + 1))
fi
[ -s "$shots/last.png" ] || { echo "FAIL: no screenshot" >&2; failures=$((failures + 1)); }
exit $((failures > 0))
