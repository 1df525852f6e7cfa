#!/usr/bin/env bash
# Runs the program headless with options a user can get wrong: each must end at once with a message
# and a non-zero status, never a crash or a hang; --help prints the usage on standard output and
# ends with 0. Then runs whose screenshot goes into folders that do not exist yet: they are made and
# the picture is a whole PNG or JPEG of the window's size, as its extension says.
# The section "signals" ends headless runs with SIGINT and SIGTERM: status 0 and the last frame
# written. The section "no-x-server" starts the program with a DISPLAY that no X server answers: one
# line says there is no window and the run goes on headless, its frame budget honoured. The section
# "no-gl" starts it where no EGL driver is found: one line says OpenGL ES 2.0 is required, status 1.
# The section "no-glx" starts it on an X server without GLX, where the display answers but the window
# cannot be made: one line says so and the run goes on headless, nothing saying OpenGL ES 2.0 is
# required; with no EGL driver either, that line comes once and the run ends with 1.
# Usage: check_program_options.sh <tarrowind> <output folder> [options|signals|no-x-server|no-gl|no-glx]
set -uo pipefail
program=$1
out=$2
section=${3:-options}
rm -rf "$out"
mkdir -p "$out"
failures=0

# check_picture FILE png|jpeg WIDTH HEIGHT: a whole picture of that type and size.
check_picture() {
    python3 - "$@" <<'PY' || { echo "FAIL: $1 is not a whole $2 of $3x$4"; failures=$((failures + 1)); }
import struct, sys
path, kind, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(path, "rb").read()
if kind == "png":
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    assert struct.unpack(">II", data[16:24]) == (width, height), struct.unpack(">II", data[16:24])
    assert data[-8:-4] == b"IEND", "cut short"
else:
    assert data[:3] == b"\xff\xd8\xff" and data[-2:] == b"\xff\xd9", "not a whole JPEG"
    pos = 2
    while data[pos + 1] not in (0xC0, 0xC1, 0xC2):  # walk the segments to the frame header
        pos += 2 + struct.unpack(">H", data[pos + 2:pos + 4])[0]
    assert struct.unpack(">HH", data[pos + 5:pos + 9]) == (height, width), data[pos + 5:pos + 9]
PY
}

expect() {
    local want=$1 pattern=$2
    shift 2
    local status=0
    timeout 60 "$program" --headless --data-dir "$out/data" "$@" >"$out/stdout" 2>"$out/stderr" || status=$?
    if [ "$status" -ne "$want" ] || ! grep -q -- "$pattern" "$out/stderr"; then
        echo "FAIL: $* -> status $status (want $want), stderr:"
        cat "$out/stderr"
        failures=$((failures + 1))
    fi
}

options() {
    expect 2 "positive number" --frames abc
    expect 2 "positive number" --frames 0
    expect 2 "positive number" --frames -3
    expect 2 "positive number" --frames 99999999999999999999999
    expect 2 "usage" --frames
    expect 2 "WIDTHxHEIGHT" --window 0x0
    expect 2 "WIDTHxHEIGHT" --window abc
    expect 2 "WIDTHxHEIGHT" --window 64x
    expect 2 "usage" --no-such-option
    expect 2 "no folder at" --resources "$out/missing" --frames 2
    expect 2 "cannot write the screenshot" --frames 2 --screenshot /proc/self/no/such/last.png
    expect 2 "cannot write the screenshot" --frames 2 --screenshot "$0/last.png"
    expect 2 "needs a file name" --frames 2 --screenshot "$out/"
    expect 2 "data-dir" --frames 2 --data-dir "$0/data"
    expect 2 "must end in .png, .jpg or .jpeg" --frames 2 --screenshot "$out/x.webp"
    expect 2 "must end in .png, .jpg or .jpeg" --frames 2 --screenshot "$out/shot.png.d/x"
    # Only a regular file is replaced: a FIFO, a folder or a link stays what it was.
    mkfifo "$out/fifo.png"
    mkdir "$out/folder.png"
    ln -s "$out/fifo.png" "$out/link.png"
    for path in fifo.png folder.png link.png; do
        expect 2 "not a regular file" --frames 2 --screenshot "$out/$path"
    done
    [ -p "$out/fifo.png" ] && [ -d "$out/folder.png" ] && [ -L "$out/link.png" ] ||
        { echo "FAIL: a non-regular file was replaced"; failures=$((failures + 1)); }

    status=0
    timeout 60 "$program" --help >"$out/stdout" 2>"$out/stderr" || status=$?
    if [ "$status" -ne 0 ] || ! grep -q -- "usage: tarrowind" "$out/stdout" || [ -s "$out/stderr" ]; then
        echo "FAIL: --help -> status $status, stdout:"
        cat "$out/stdout" "$out/stderr"
        failures=$((failures + 1))
    fi
    # A wrong option: the usage goes to standard error only.
    status=0
    timeout 60 "$program" --no-such-option >"$out/stdout" 2>"$out/stderr" || status=$?
    if [ "$status" -ne 2 ] || [ -s "$out/stdout" ] || ! grep -q -- "usage: tarrowind" "$out/stderr"; then
        echo "FAIL: --no-such-option -> status $status; the usage belongs on standard error alone"
        failures=$((failures + 1))
    fi

    # The extension names the picture's type, wherever else ".png" appears in the path.
    for shot in new/folders/last.png shot.png.d/last.JPG shot.png.d/last.jpeg; do
        status=0
        timeout 60 "$program" --headless --frames 2 --window 64x96 --data-dir "$out/data" \
            --screenshot "$out/$shot" || status=$?
        [ "$status" -eq 0 ] || { echo "FAIL: the screenshot run to $shot ended with $status"; failures=$((failures + 1)); }
        case $shot in *.png) kind=png ;; *) kind=jpeg ;; esac
        check_picture "$out/$shot" "$kind" 64 96
    done
}

signals() {
    # Each signal ends a headless run that has no frame budget the way closing a window does.
    for signal in INT TERM; do
        python3 - "$program" "$out" "$signal" <<'PY' || failures=$((failures + 1))
import os, signal, subprocess, sys, time
program, out, name = sys.argv[1], sys.argv[2], sys.argv[3]
number = getattr(signal, "SIG" + name)
# Started with the signal's default action, as from a terminal (a background job ignores SIGINT).
child = subprocess.Popen([program, "--headless", "--window", "64x96", "--data-dir", out + "/data",
                          "--screenshot", out + "/" + name + ".png"],
                         preexec_fn=lambda: signal.signal(number, signal.SIG_DFL))
deadline = time.monotonic() + 60
caught = 0
while time.monotonic() < deadline and not (caught >> (number - 1)) & 1:
    time.sleep(0.05)
    with open("/proc/%d/status" % child.pid) as status:
        caught = int(next(l for l in status if l.startswith("SigCgt:")).split()[1], 16)
time.sleep(0.3)
child.send_signal(number)
try:
    code = child.wait(timeout=60)
except subprocess.TimeoutExpired:
    child.kill()
    sys.exit("FAIL: SIG%s did not end the headless run" % name)
if code != 0:
    sys.exit("FAIL: SIG%s ended the headless run with %d" % (name, code))
PY
        check_picture "$out/$signal.png" png 64 96
    done
}

no_x_server() {
    # A display number no X server serves: no window, one line, then headless with the budget kept.
    local display=:64999
    [ -e /tmp/.X11-unix/X${display#:} ] && { echo "FAIL: an X server serves $display"; exit 1; }
    status=0
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=$display timeout 60 "$program" --frames 3 --window 64x96 \
        --data-dir "$out/data" --screenshot "$out/no-x.png" >"$out/stdout" 2>"$out/stderr" || status=$?
    lines=$(grep -c "no window" "$out/stdout" "$out/stderr" | awk -F: '{n += $2} END {print n}')
    if [ "$status" -ne 0 ] || [ "$lines" -ne 1 ]; then
        echo "FAIL: with no X server -> status $status, $lines lines on the missing window (want 0 and 1):"
        cat "$out/stdout" "$out/stderr"
        failures=$((failures + 1))
    fi
    check_picture "$out/no-x.png" png 64 96
    # Nothing before that line but the program's own: no complaint of a Wayland client library.
    if grep -q "XDG_RUNTIME_DIR" "$out/stdout" "$out/stderr"; then
        echo "FAIL: with no X server, a line about XDG_RUNTIME_DIR:"
        cat "$out/stderr"
        failures=$((failures + 1))
    fi
}

no_gl() {
    # No EGL driver at all: the launch ends with 1 and says once that OpenGL ES 2.0 is required.
    status=0
    env __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json timeout 60 "$program" --headless --frames 3 \
        --window 64x96 --data-dir "$out/data" >"$out/stdout" 2>"$out/stderr" || status=$?
    lines=$(cat "$out/stdout" "$out/stderr" | grep -c "OpenGL ES 2.O is required.")
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ]; then
        echo "FAIL: with no EGL driver -> status $status, $lines lines saying OpenGL ES 2.O is required (want 1 and 1):"
        cat "$out/stdout" "$out/stderr"
        failures=$((failures + 1))
    fi
}

no_glx() {
    local xvfb
    xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/run_in_xvfb.sh"
    # run_no_glx name, environment...: the program under an X server that has no GLX extension.
    run_no_glx() {
        local name=$1
        shift
        status=0
        env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" timeout 60 "$xvfb" -s "-screen 0 640x480x24 -extension GLX" \
            "$program" --frames 3 --window 64x96 --data-dir "$out/data" --screenshot "$out/$name.png" \
            >"$out/$name.stdout" 2>"$out/$name.stderr" || status=$?
        cat "$out/$name.stdout" "$out/$name.stderr" >"$out/$name.log"
        windows=$(grep -c "no window" "$out/$name.log")
        required=$(grep -c "OpenGL ES 2.O is required." "$out/$name.log")
    }
    run_no_glx fallback
    if [ "$status" -ne 0 ] || [ "$windows" -ne 1 ] || [ "$required" -ne 0 ] ||
        ! grep -q "^FrameLoop: no window (GLX is not supported); going on headless$" "$out/fallback.log"; then
        echo "FAIL: without GLX -> status $status, $windows lines on the missing window, $required saying" \
            "OpenGL ES 2.O is required (want 0, 1 and 0):"
        cat "$out/fallback.log"
        failures=$((failures + 1))
    fi
    check_picture "$out/fallback.png" png 64 96
    run_no_glx no-egl __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json
    if [ "$status" -ne 1 ] || [ "$windows" -ne 1 ] || [ "$required" -ne 1 ]; then
        echo "FAIL: without GLX and EGL -> status $status, $windows lines on the missing window, $required saying" \
            "OpenGL ES 2.O is required (want 1, 1 and 1):"
        cat "$out/no-egl.log"
        failures=$((failures + 1))
    fi
}

case $section in
options) options ;;
signals) signals ;;
no-x-server) no_x_server ;;
no-gl) no_gl ;;
no-glx) no_glx ;;
*) echo "unknown section $section" >&2; exit 2 ;;
esac
exit $((failures > 0))
