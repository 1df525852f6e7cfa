#!/usr/bin/env bash
# Installs what is missing, builds a release in build/release and starts tarrowind with the given
# arguments: in a window when a display is there, otherwise headless.
#   ./play.sh                                  a window (or headless without a display)
#   ./play.sh --headless --frames 60 --screenshot out/first.png
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh

if [ ! -f build/release/CMakeCache.txt ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGALE_BUILD_TESTS=OFF
fi
cmake --build build/release -j "$(nproc)" --target tarrowind

exec build/release/app/tarrowind "$@"
