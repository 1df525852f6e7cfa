"""Sound effects and two music loops, synthesised with numpy and encoded to MP3 by lame with fixed
options (mono, 44.1 kHz, constant bit rate), which gives the same bytes on every run."""
import os
import subprocess
import tempfile
import wave

import numpy as np

from .common import ROOT

RATE = 44100


def t_axis(d):
    return np.arange(int(RATE * d)) / RATE


def env(n, attack=0.005, release=0.05, d=None):
    d = n / RATE
    t = np.arange(n) / RATE
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    r = np.clip((d - t) / max(release, 1e-4), 0, 1)
    return a * r


def sweep(f0, f1, d, shape="sine"):
    t = t_axis(d)
    f = f0 * (f1 / f0) ** (t / d)
    ph = 2 * np.pi * np.cumsum(f) / RATE
    if shape == "square":
        return np.sign(np.sin(ph)) * 0.6
    if shape == "tri":
        return 2 / np.pi * np.arcsin(np.sin(ph))
    return np.sin(ph)


def noise(d, seed):
    return np.random.default_rng(seed).uniform(-1, 1, int(RATE * d))


def lowpass(x, k):
    """One-pole low-pass; k in (0, 1], smaller is darker."""
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += k * (x[i] - acc)
        y[i] = acc
    return y


def decay(n, rate):
    return np.exp(-np.arange(n) / RATE * rate)


def mix(*parts):
    n = max(len(p) for p in parts)
    out = np.zeros(n)
    for p in parts:
        out[: len(p)] += p
    return out


def at(x, start, total):
    out = np.zeros(int(RATE * total))
    s = int(RATE * start)
    seg = x[: max(0, len(out) - s)]
    out[s:s + len(seg)] += seg
    return out


def note(freq, d, shape="sine", rate=6.0, level=0.5):
    t = t_axis(d)
    ph = 2 * np.pi * freq * t
    if shape == "square":
        w = np.sign(np.sin(ph)) * 0.5 + 0.3 * np.sin(ph)
    elif shape == "tri":
        w = 2 / np.pi * np.arcsin(np.sin(ph))
    else:
        w = np.sin(ph) + 0.3 * np.sin(2 * ph)
    return w * decay(len(t), rate) * env(len(t), 0.004, 0.03) * level


def hz(semitone):
    return 440.0 * 2 ** ((semitone - 9) / 12.0)  # 0 = C4... semitones from C4


# ---------------------------------------------------------------- effects

def click():
    x = note(1800, 0.06, "square", 60, 0.6) + noise(0.06, 1) * decay(int(RATE * 0.06), 90) * 0.3
    return x


def elec():
    d = 1.0
    n = noise(d, 2)
    buzz = np.sign(np.sin(2 * np.pi * 120 * t_axis(d))) * 0.4
    crackle = (np.random.default_rng(3).random(int(RATE * d)) > 0.985) * 1.0
    return (n * 0.35 + buzz + crackle * 0.6) * env(int(RATE * d), 0.01, 0.3) * 0.7


def almost(i):
    d = [0.4, 0.5, 0.45][i]
    f0, f1 = [(300, 620), (260, 520), (340, 700)][i]
    t = t_axis(d)
    vib = 1 + 0.03 * np.sin(2 * np.pi * 7 * t)
    f = (f0 + (f1 - f0) * np.sin(np.pi * t / d * 0.8)) * vib
    ph = 2 * np.pi * np.cumsum(f) / RATE
    v = np.sin(ph) + 0.5 * np.sin(2 * ph) + 0.25 * np.sin(3 * ph)
    return v * env(len(t), 0.03, 0.15) * 0.35


def jump():
    d = 0.4
    return sweep(220, 880, d, "tri") * env(int(RATE * d), 0.01, 0.15) * 0.5 + \
        lowpass(noise(d, 4), 0.2) * env(int(RATE * d), 0.05, 0.2) * 0.3


def hit():
    d = 0.3
    body = sweep(160, 50, d) * decay(int(RATE * d), 14)
    return (body * 0.9 + lowpass(noise(d, 5), 0.15) * decay(int(RATE * d), 30) * 0.8) * 0.8


def dropping():
    d = 1.8
    return sweep(1400, 180, d, "sine") * env(int(RATE * d), 0.02, 0.4) * 0.45


def fanfare():
    total = 2.0
    seq = [(0.0, 0, 0.2), (0.2, 4, 0.2), (0.4, 7, 0.2), (0.6, 12, 1.2)]
    parts = []
    for start, semi, d in seq:
        parts.append(at(note(hz(semi + 12), d, "square", 3, 0.3), start, total))
        parts.append(at(note(hz(semi), d, "tri", 2, 0.3), start, total))
    return mix(*parts) * env(int(RATE * total), 0.005, 0.4)


def coin():
    total = 0.25
    return mix(at(note(hz(23), 0.08, "square", 20, 0.35), 0, total),
               at(note(hz(28), 0.17, "square", 14, 0.35), 0.07, total))


def rush():
    d = 1.0
    n = lowpass(noise(d, 6), 0.35)
    return (n * 0.6 + sweep(200, 900, d, "tri") * 0.3) * env(int(RATE * d), 0.2, 0.3)


def doll_running():
    total = 5.0
    t = t_axis(total)
    motor = np.sign(np.sin(2 * np.pi * 55 * t)) * 0.15 * (1 + 0.3 * np.sin(2 * np.pi * 3 * t))
    motor = lowpass(motor, 0.1)
    parts = [motor * 1.5]
    melody = [0, 4, 7, 4, 9, 7, 4, 2]
    for i in range(20):
        parts.append(at(note(hz(12 + melody[i % 8]), 0.2, "tri", 8, 0.25), i * 0.25, total))
    return mix(*parts) * env(len(t), 0.05, 0.3)


def openbox():
    total = 1.0
    pop = noise(0.08, 7) * decay(int(RATE * 0.08), 50) * 0.7
    chord = sum(note(hz(s), 0.9, "sine", 2.5, 0.22) for s in (12, 16, 19, 24))
    return mix(pop, at(chord, 0.06, total))


def coininput():
    total = 1.0
    parts = []
    for i, s in enumerate((0.0, 0.18, 0.34, 0.52)):
        parts.append(at(note(hz(26 + (i % 2) * 3), 0.18, "square", 25, 0.25), s, total))
        parts.append(at(noise(0.05, 10 + i) * decay(int(RATE * 0.05), 80) * 0.2, s, total))
    return mix(*parts)


# ---------------------------------------------------------------- music

def loop(bpm, bars, chords, melody, lead="square", level=0.28, seed=0):
    beat = 60.0 / bpm
    total = bars * 4 * beat
    parts = []
    for b in range(bars):
        root = chords[b % len(chords)]
        for k in range(4):
            start = (b * 4 + k) * beat
            parts.append(at(note(hz(root - 12), beat * 0.9, "tri", 3, 0.35), start, total))
            if k % 2 == 1:
                for s in (root, root + 4, root + 7):
                    parts.append(at(note(hz(s), beat * 0.5, "sine", 8, 0.08), start, total))
            hat = noise(0.04, seed + b * 4 + k) * decay(int(RATE * 0.04), 120) * 0.08
            parts.append(at(hat, start + beat / 2, total))
        for k, semi in enumerate(melody[b % len(melody)]):
            if semi is None:
                continue
            start = (b * 4 + k * 0.5) * beat
            parts.append(at(note(hz(root + semi + 12), beat * 0.45, lead, 5, level * 0.5), start, total))
    out = mix(*parts)
    # the loop's end leads into its start: fold any ringing tail back onto the beginning
    n = int(RATE * total)
    tail = out[n:]
    out = out[:n].copy()
    out[: len(tail)] += tail
    return out


def bg_music():
    chords = [0, 5, 7, 5, 0, 9 - 12, 5, 7]
    melody = [[0, 4, 7, 4, 9, 7, 4, None], [0, None, 4, 5, 4, 2, 0, None],
              [7, 9, 11, 9, 7, None, 4, 2], [4, 5, 4, 2, 0, None, None, None]]
    return loop(120, 8, chords, melody, "square", 0.3, 100)


def select_music():
    chords = [0, 7, 9 - 12, 5]
    melody = [[0, 7, 4, 7, 0, 7, 4, 7], [2, 7, 5, 7, 11, 7, 5, None],
              [0, 4, 7, 12, 7, 4, 0, None], [5, 9, 12, 9, 5, None, 7, None]]
    return loop(140, 8, chords, melody, "tri", 0.4, 200)


EFFECTS = {
    "sfx/click.mp3": click, "sfx/elec.mp3": elec, "sfx/almost_1.mp3": lambda: almost(0),
    "sfx/almost_2.mp3": lambda: almost(1), "sfx/almost_3.mp3": lambda: almost(2), "sfx/jump.mp3": jump,
    "sfx/hit.mp3": hit, "sfx/dropping.mp3": dropping, "sfx/nb.mp3": fanfare, "sfx/coin.mp3": coin,
    "sfx/rush.mp3": rush, "sfx/doll_runing.mp3": doll_running, "sfx/openbox_wow.mp3": openbox,
    "sfx/coininput.mp3": coininput, "bg.mp3": bg_music, "select_hero.mp3": select_music,
}


def encode(samples, relative, bitrate):
    peak = max(1e-6, float(np.max(np.abs(samples))))
    pcm = (np.clip(samples / peak * 0.85, -1, 1) * 32767).astype("<i2")
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm.tobytes())
        subprocess.run(["lame", "--quiet", "--noreplaygain", "-m", "m", "--cbr", "-b", str(bitrate),
                        "--resample", "44.1", wav, path], check=True)


def build():
    for name, fn in EFFECTS.items():
        encode(fn(), name, 96 if name.endswith("music") or "/" not in name else 64)
