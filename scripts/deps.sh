#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and play.
# Idempotent: when everything is there it only asks dpkg and returns.
set -euo pipefail

packages=(
    # toolchain and test tools
    build-essential cmake ninja-build pkg-config python3 ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    # the fuzz build: clang with libFuzzer and the sanitizer runtimes
    clang libclang-rt-dev
    # engine core: zlib streams, ZIP archives
    zlib1g-dev libminizip-dev
    # platform: XML property lists and the settings store
    libtinyxml2-dev
    # renderer: GLES2 and EGL from Mesa (llvmpipe where there is no GPU)
    libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
    # renderer: image decoding and encoding; whole-buffer inflate for plain PNGs
    libpng-dev libjpeg-dev libtiff-dev libwebp-dev libdeflate-dev
    # renderer: the quad material hash (XXH32)
    libxxhash-dev
    # audio: effects and music on OpenAL Soft, sound files through libsndfile
    libopenal-dev libsndfile1-dev
    # scene: TrueType letters for the font atlases, and the DejaVu fonts the tests open; HarfBuzz for the
    # label benchmark's floor program
    libfreetype-dev fonts-dejavu-core libharfbuzz-dev
    # device services: settings, analytics lines and notifications in JSON; the course download
    libjsoncpp-dev libcurl4-openssl-dev
    # the connection tests: a TLS server with a certificate made in the test
    libssl-dev
    # platform: the window and its input; Xvfb for the real-window test
    libsdl2-dev xvfb xauth
    # the game's resources: drawn with cairo, sounds synthesised with numpy and encoded by lame, the
    # posters written by Pillow (the CJK font they draw Chinese with is the one below)
    python3-cairo python3-numpy python3-pil lame
    # platform: system-font text found by fontconfig, with a CJK font for Chinese text
    libfontconfig-dev fonts-wqy-zenhei
    # platform: the video view's player decodes pictures and sound with FFmpeg's libraries (in a module loaded on the first video)
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
    # platform: the web view's engine (WPE WebKit drawing into shared memory) and its page sandbox
    libwpewebkit-1.1-dev libwpebackend-fdo-1.0-dev bubblewrap
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo_cmd=(sudo)
    else
        echo "deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
