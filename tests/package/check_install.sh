#!/usr/bin/env bash
# Installs the built engine into a new prefix with `cmake --install`, moves the prefix, and builds the
# program in install/ against the moved package twice: with find_package(Gale) and with
# `pkg-config gale`. Each build runs headless (a layer, a sprite, a label and a sound) and must end
# with 0 and a PNG showing the layer's and the sprite's colours. No installed file may name the build
# or the first prefix, no installed header may reach for an internal one, and the program must not
# need OpenAL, libsndfile or FFmpeg at start (they open on first use).
# Usage: check_install.sh <engine build folder> <work folder> <C++ compiler> [build type]
set -euo pipefail
build=$1
work=$2
compiler=$3
type=${4:-Debug}
here=$(cd "$(dirname "$0")" && pwd)
resources=$(cd "$here/../../resources" && pwd)
rm -rf "$work"
mkdir -p "$work"

cmake --install "$build" --prefix "$work/first" >"$work/install.log"
mv "$work/first" "$work/prefix"
prefix=$work/prefix
if grep -rlI -e "$work/first" -e "$(cd "$build" && pwd)" -e "$(cd "$here/../.." && pwd)" \
        "$prefix/lib/cmake" "$prefix/lib/pkgconfig" "$prefix/include"; then
    echo "FAIL: the installed files above name the build or source folder or the first prefix"
    exit 1
fi
# Nor any absolute path at all in the CMake package: third-party libraries are found where it is used.
if grep -rnE '(^|[" ;])/[A-Za-z]' "$prefix/lib/cmake/Gale"; then
    echo "FAIL: the CMake package names the absolute paths above"
    exit 1
fi
if grep -rln '#include "[^"]*internal/' "$prefix/include"; then
    echo "FAIL: installed headers include internal ones"
    exit 1
fi
if [ ! -f "$prefix/lib/cmake/Gale/GaleConfigVersion.cmake" ]; then
    echo "FAIL: no GaleConfigVersion.cmake"
    exit 1
fi
if ls "$prefix"/lib/libgale_*.so >/dev/null 2>&1; then
    shared=1
else
    shared=0
fi

# The program's checks, for each way of building it.
check_program() {
    local program=$1 name=$2
    local needed
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    if echo "$needed" | grep -E 'openal|sndfile|avcodec|avformat|avutil|swscale'; then
        echo "FAIL ($name): the program needs the libraries above at start"
        exit 1
    fi
    if [ "$shared" = 1 ] && ! echo "$needed" | grep -q '^libgale_core\.so\.1$'; then
        echo "FAIL ($name): not linked against the shared libraries by soname: $needed"
        exit 1
    fi
    mkdir -p "$work/$name-data"
    "$program" "$resources" "$work/$name-data" "$work/$name.png"
    python3 "$here/check_shot.py" "$work/$name.png"
}

cmake -S "$here/install" -B "$work/cmake-build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/cmake-build" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
check_program "$work/cmake-build/gale_consumer" cmake

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
if [ "$(pkg-config --modversion gale)" != "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' \
        "$prefix/lib/cmake/Gale/GaleConfigVersion.cmake")" ]; then
    echo "FAIL: gale.pc and GaleConfigVersion.cmake disagree on the version"
    exit 1
fi
flags=()
if [ "$shared" = 1 ]; then
    flags=(-Wl,-rpath,"$(pkg-config --variable=libdir gale)")
fi
# shellcheck disable=SC2046 # pkg-config's output is a list of flags
"$compiler" -std=c++20 -Wall -Wextra -Werror "$here/install/main.cpp" -o "$work/gale_consumer_pc" \
    $(pkg-config --cflags --libs gale) "${flags[@]}" >"$work/pkgconfig-build.log" 2>&1 \
    || { cat "$work/pkgconfig-build.log"; exit 1; }
check_program "$work/gale_consumer_pc" pkgconfig

rm -rf "$prefix" # the installed libraries are large; the logs and the pictures stay
echo "the moved package built and ran a program outside the tree through CMake and pkg-config"
