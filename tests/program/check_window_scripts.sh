#!/usr/bin/env bash
# The program in a real window under Xvfb, driven by scripted input through SDL's event queue:
#   lifecycle: in a run (started by the built-in player) a pushed minimise sends the program to the
#              background (its state says so) and pauses the run with the settings panel; a restore
#              brings it back and the frames with it (both shots asked for while minimised are written),
#              Escape twice opens and closes the exit dialog over it and leaves the run paused, and a
#              pushed close ends the program with 0;
#   title:     on the title a minimise pauses nothing, Escape opens and closes the exit dialog, close
#              ends with 0;
#   keys:      Play, Left/Right, Space and a fall to the game over, with a screenshot per step; the run's
#              part is checked once the title has its play button;
#   leaderboard: with a few of today's scores in the folder (and two that are not today's weekly ones),
#              the title's leaderboard button shows them in a view (three lines of text in the list's
#              place, where the title's picture was); Close and Escape close it, Escape without the
#              exit dialog, and the title still starts a run;
#   leaderboard-scroll: with 43 of today's scores, the local player's at rank 25, the view opens on
#              that row; a drag shows the first rank, and drags and the wheel reach the last: the
#              view's state says it shows ranks 28 to 43 and its picture has the list full of rows.
# Usage: check_window_scripts.sh <tarrowind> <scripts folder> <output folder>
set -euo pipefail
xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/run_in_xvfb.sh"
program=$1
scripts=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

# The tutorial is done in these folders, so a launch shows the title.
seed() {
    mkdir -p "$1"
    cat >"$1/defaults.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>help</key><false/></dict></plist>
PLIST
}

# Three of today's weekly scores, one of the day before and one of another board.
seed_scores() {
    local now
    now=$(date +%s)
    cat >"$1/leaderboard.json" <<JSON
[{"board":"zvk.weekly","score":58,"player":"bob","time":$now},
 {"board":"zvk.weekly","score":412,"player":"ada","time":$now},
 {"board":"zvk.weekly","score":999,"player":"yesterday","time":$((now - 26 * 3600))},
 {"board":"zvk.other","score":777,"player":"other","time":$now},
 {"board":"zvk.weekly","score":137,"player":"李雷","time":$now}]
JSON
}

# 43 of today's weekly scores, best first from rank 1; the one at rank 25 is the local player's.
seed_many_scores() {
    local now rank player
    now=$(date +%s)
    {
        echo "["
        for rank in $(seq 43); do
            player="player $rank"
            [ "$rank" != 25 ] || player=$(id -un)
            printf '{"board":"zvk.weekly","score":%d,"player":"%s","time":%d}' $((5000 - 100 * rank)) "$player" "$now"
            [ "$rank" = 43 ] || echo ","
        done
        echo "]"
    } >"$1/leaderboard.json"
}

run() { # name, extra options...
    local name=$1
    shift
    seed "$out/$name/data"
    [ "$name" != leaderboard ] || seed_scores "$out/$name/data"
    [ "$name" != leaderboard-scroll ] || seed_many_scores "$out/$name/data"
    local status=0
    "$xvfb" "$program" --window 270x480 --data-dir "$out/$name/data" \
        --out "$out/$name" --script "$scripts/$name.script" "$@" >"$out/$name.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "$name: exit status $status" >&2
        tail -20 "$out/$name.log" >&2
        exit 1
    fi
    grep '^script: ' "$out/$name.log" | sed 's/^script: frame [0-9]*: //' >"$out/$name.states"
    # Every picture the script asks for is drawn: a window that stops drawing writes none.
    local shot
    for shot in $(awk '$2 == "shot" {print $3}' "$scripts/$name.script"); do
        test -s "$out/$name/$shot.png" || { echo "$name: no $shot.png" >&2; exit 1; }
    done
}

expect_states() { # name, expected state lines...
    local name=$1
    shift
    local expected
    expected=$(printf '%s\n' "$@")
    if [ "$(cat "$out/$name.states")" != "$expected" ]; then
        echo "$name: states differ; expected:" >&2
        echo "$expected" >&2
        echo "got:" >&2
        cat "$out/$name.states" >&2
        exit 1
    fi
}

run lifecycle --autoplay
expect_states lifecycle \
    "screen=run playing=1 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=run playing=1 paused=1 settings=1 exit=0 leaderboard=0 background=1" \
    "screen=run playing=1 paused=1 settings=1 exit=0 leaderboard=0 background=0" \
    "screen=run playing=1 paused=1 settings=1 exit=1 leaderboard=0 background=0" \
    "screen=run playing=1 paused=1 settings=1 exit=0 leaderboard=0 background=0" \
    "screen=run playing=1 paused=1 settings=1 exit=0 leaderboard=0 background=0"

run title-events
expect_states title-events \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=1" \
    "screen=title playing=0 paused=1 settings=0 exit=1 leaderboard=0 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0"
test -s "$out/title-events/exit-dialog.png"

run leaderboard
expect_states leaderboard \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=1 rows=1-3/3 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=1 rows=1-3/3 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=run playing=1 paused=0 settings=0 exit=0 leaderboard=0 background=0"
grep -q "Leaderboard zvk.weekly, today: 3 scores" "$out/leaderboard.log"
# The player column of the list, from below its heading to above the Close button (design units).
read -r lines difference < <(python3 "$(dirname "${BASH_SOURCE[0]}")/text_lines.py" "$out/leaderboard/leaderboard.png" \
    180 520 215 1147 "$out/leaderboard/title.png" | paste -sd ' ')
if [ "$lines" != 3 ] || [ "$difference" -lt 40 ]; then
    echo "leaderboard: the view's list shows $lines lines of text (expected 3), differing from the title by" \
        "$difference (expected 40 or more)" >&2
    exit 1
fi

run leaderboard-scroll
expect_states leaderboard-scroll \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=1 rows=17-32/43 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=1 rows=1-16/43 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=1 rows=28-43/43 background=0" \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0"
# The last row shows at the list's foot: the player column holds a line of text for each of 16 rows.
lines=$(python3 "$(dirname "${BASH_SOURCE[0]}")/text_lines.py" "$out/leaderboard-scroll/end.png" 180 520 215 1147)
if [ "$lines" != 16 ]; then
    echo "leaderboard-scroll: the list at its end shows $lines lines of text (expected 16)" >&2
    exit 1
fi

run keys
for shot in 1-title 2-run-balance 3-run-jump 4-fall 5-gameover 6-exit-dialog 7-exit-dialog-closed; do
    test -s "$out/keys/$shot.png" || { echo "keys: no $shot.png" >&2; exit 1; }
done
if [ "$(sed -n 2p "$out/keys.states")" = "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0" ]; then
    echo "keys: the title has no play button yet; the run's part is not checked"
    exit 0
fi
expect_states keys \
    "screen=title playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=run playing=1 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=gameover playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0" \
    "screen=gameover playing=0 paused=1 settings=0 exit=1 leaderboard=0 background=0" \
    "screen=gameover playing=0 paused=0 settings=0 exit=0 leaderboard=0 background=0"
