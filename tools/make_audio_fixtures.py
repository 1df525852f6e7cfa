#!/usr/bin/env python3
"""Writes the audio test fixtures into tests/fixtures/audio/: sine tones as WAV (python's wave
module), the same tones in MP3, OGG, FLAC and AIFF (through libsndfile, by tools/sndfile_convert.cpp,
compiled here), and broken files. Deterministic; run from anywhere: python3 tools/make_audio_fixtures.py"""
import math
import os
import random
import shutil
import struct
import subprocess
import tempfile
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "audio")


def tone(seconds, rate, freq, channels=1, amplitude=0.5):
    """Frames of a sine tone as lists of floats, one list per frame."""
    n = int(round(seconds * rate))
    return [[amplitude * math.sin(2 * math.pi * freq * i / rate)] * channels for i in range(n)]


def pcm(frames, width):
    out = bytearray()
    for frame in frames:
        for v in frame:
            if width == 1:
                out += struct.pack("<B", int(round(v * 127)) + 128)
            elif width == 2:
                out += struct.pack("<h", int(round(v * 32767)))
            elif width == 3:
                out += struct.pack("<i", int(round(v * 8388607)))[:3]
    return bytes(out)


def write_wav(name, frames, rate, width):
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(len(frames[0]))
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(pcm(frames, width))


def riff(chunks, big_endian=False):
    e = ">" if big_endian else "<"
    body = b"WAVE" + b"".join(cid + struct.pack(e + "I", len(data)) + data for cid, data in chunks)
    return (b"RIFX" if big_endian else b"RIFF") + struct.pack(e + "I", len(body)) + body


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    # Good files. 441 Hz at 44100 Hz: exactly 100 samples a period.
    write_wav("tone_mono16.wav", tone(0.25, 44100, 441), 44100, 2)
    write_wav("tone_stereo16.wav", tone(0.25, 44100, 441, 2), 44100, 2)
    write_wav("tone_mono8.wav", tone(0.1, 22050, 441), 22050, 1)
    write_wav("tone_stereo8.wav", tone(0.1, 22050, 441, 2), 22050, 1)
    write_wav("CLICK.WAV", tone(0.05, 44100, 882), 44100, 2)
    shutil.copy(os.path.join(OUT, "CLICK.WAV"), os.path.join(OUT, "click"))
    write_wav("music_short.wav", tone(0.2, 44100, 441), 44100, 2)
    # Files the plain decoder refuses (the converting one takes the 24-bit file).
    write_wav("tone_24bit.wav", tone(0.1, 44100, 441), 44100, 3)
    write_wav("tone_3ch.wav", tone(0.1, 44100, 441, 3), 44100, 2)
    floats = b"".join(struct.pack("<f", f[0]) for f in tone(0.1, 44100, 441))
    write("float.wav", riff([(b"fmt ", struct.pack("<HHIIHH", 3, 1, 44100, 44100 * 4, 4, 32)), (b"data", floats)]))
    be = b"".join(struct.pack(">h", int(v[0] * 32767)) for v in tone(0.1, 44100, 441))
    write("rifx.wav", riff([(b"fmt ", struct.pack(">HHIIHH", 1, 1, 44100, 88200, 2, 16)), (b"data", be)], True))
    # Broken files.
    good = open(os.path.join(OUT, "tone_mono16.wav"), "rb").read()
    write("truncated.wav", good[:30])
    data = pcm(tone(0.1, 44100, 441), 2)
    header = riff([(b"fmt ", struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16))])
    lying = header + b"data" + struct.pack("<I", 0x7FFFFFF0) + data  # claims ~2 GiB, holds 0.1 s
    write("lying_size.wav", lying[:4] + struct.pack("<I", len(lying) - 8) + lying[8:])
    write("empty.wav", b"")
    write("notaudio.wav", b"this is not a sound file\n" * 4)
    rng = random.Random(7)
    write("garbage.mp3", bytes(rng.randrange(256) for _ in range(32)))
    # Other containers through libsndfile.
    with tempfile.TemporaryDirectory() as tmp:
        tool = os.path.join(tmp, "sndfile_convert")
        subprocess.run(["c++", "-O1", "-o", tool, os.path.join(ROOT, "tools", "sndfile_convert.cpp"), "-lsndfile"],
                       check=True)
        write_wav("_effect.wav", tone(0.5, 44100, 441), 44100, 2)
        write_wav("_music.wav", tone(0.5, 44100, 330, 2), 44100, 2)
        src = os.path.join(OUT, "_effect.wav")
        for name, kind, source in [("tone.mp3", "mp3", src), ("tone.ogg", "ogg", src), ("tone.flac", "flac24", src),
                                   ("tone.aiff", "aiff", src), ("tone_3ch.flac", "flac16", "tone_3ch.wav"),
                                   ("music.flac", "flac16", "_music.wav")]:
            subprocess.run([tool, os.path.join(OUT, source), os.path.join(OUT, name), kind], check=True)
        os.remove(os.path.join(OUT, "_effect.wav"))
        os.remove(os.path.join(OUT, "_music.wav"))
    with open(os.path.join(OUT, "README"), "w") as f:
        f.write("Made by tools/make_audio_fixtures.py (sine tones; MP3, OGG, FLAC and AIFF through libsndfile).\n")


if __name__ == "__main__":
    main()
