#!/usr/bin/env python3
"""Prints the arguments ./play.sh starts tarrowind with, each ended by a NUL byte: the given ones, and
where no display server answers (none named, or a DISPLAY or WAYLAND_DISPLAY with nothing behind it)
the built-in player for a minute, `--autoplay --frames 3600`, each unless given."""
import os
import re
import socket
import sys

TIMEOUT = 2.0


def connects(family, address):
    try:
        with socket.socket(family, socket.SOCK_STREAM) as s:
            s.settimeout(TIMEOUT)
            s.connect(address)
        return True
    except (OSError, OverflowError, ValueError):
        return False


def x_server_answers(display):
    # [host]:number[.screen]; no host (or "unix") is the local socket, named or abstract.
    match = re.fullmatch(r"(.*):(\d+)(\.\d+)?", display)
    if not match:
        return False
    host, number = match.group(1), int(match.group(2))
    if host in ("", "unix"):
        path = "/tmp/.X11-unix/X%d" % number
        return connects(socket.AF_UNIX, path) or connects(socket.AF_UNIX, "\0" + path)
    return connects(socket.AF_INET, (host, 6000 + number))


def wayland_answers(name):
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if not name.startswith("/") and not runtime:
        return False
    return connects(socket.AF_UNIX, name if name.startswith("/") else os.path.join(runtime, name))


def display_answers():
    display = os.environ.get("DISPLAY", "")
    wayland = os.environ.get("WAYLAND_DISPLAY", "")
    return (bool(wayland) and wayland_answers(wayland)) or (bool(display) and x_server_answers(display))


args = sys.argv[1:]
if not display_answers():
    if "--autoplay" not in args:
        args.append("--autoplay")
    if "--frames" not in args:
        args += ["--frames", "3600"]
sys.stdout.write("".join(arg + "\0" for arg in args))
