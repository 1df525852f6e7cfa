#!/usr/bin/env bash
# Installs what is missing, builds a release in build/release and starts tarrowind with the given
# arguments: in a window when a display server answers, otherwise headless with the built-in player for
# 3600 frames (a minute), its screenshots in out/.
#   ./play.sh                                  a window (or the headless player without a display)
#   ./play.sh --headless --frames 60 --screenshot out/first.png
#   ./play.sh --headless --autoplay --frames 3600    title, run and game-over pictures in out/
set -euo pipefail
# Paths in the arguments (--screenshot, --resources, --data-dir) are the caller's: the program starts
# in the caller's folder, only the build runs in the project's.
caller_dir=$PWD
cd "$(dirname "$0")"
project_dir=$PWD

scripts/deps.sh

if [ ! -f build/release/CMakeCache.txt ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGALE_BUILD_TESTS=OFF
fi
cmake --build build/release -j "$(nproc)" --target tarrowind

# Without a display server that answers, the built-in player for a minute (unless given).
mapfile -d '' args < <(python3 scripts/play_args.py "$@")

cd "$caller_dir"
exec "$project_dir/build/release/app/tarrowind" "${args[@]}"
