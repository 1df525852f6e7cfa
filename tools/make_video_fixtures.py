#!/usr/bin/env python3
"""Makes the video fixtures under tests/fixtures/video: clip.avi (20 frames, 64 x 48, 10 fps, made by
tools/video_encode.cpp on FFmpeg's libraries), the same pictures with a 440 Hz tone as sound
(clip_sound.avi), a truncated copy, and a file that is not a video."""
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "video")


def main():
    os.makedirs(OUT, exist_ok=True)
    clip = os.path.join(OUT, "clip.avi")
    with tempfile.TemporaryDirectory() as tmp:
        tool = os.path.join(tmp, "video_encode")
        libs = subprocess.run(["pkg-config", "--cflags", "--libs", "libavformat", "libavcodec", "libavutil"],
                              check=True, capture_output=True, text=True).stdout.split()
        subprocess.run(["c++", "-O1", "-o", tool, os.path.join(ROOT, "tools", "video_encode.cpp")] + libs, check=True)
        subprocess.run([tool, clip], check=True)
        subprocess.run([tool, os.path.join(OUT, "clip_sound.avi"), "--sound"], check=True)
    with open(clip, "rb") as f:
        data = f.read()
    with open(os.path.join(OUT, "truncated.avi"), "wb") as f:
        f.write(data[: len(data) * 4 // 5])
    with open(os.path.join(OUT, "notvideo.avi"), "wb") as f:
        f.write(b"this is not a video file\n" * 8)
    with open(os.path.join(OUT, "README"), "w") as f:
        f.write("Made by tools/make_video_fixtures.py (MPEG-4 in AVI through FFmpeg's libraries).\n")


if __name__ == "__main__":
    main()
