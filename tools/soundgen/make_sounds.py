#!/usr/bin/env python3
"""Synthesises the game's sounds as WAV files.

Usage: make_sounds.py [output folder]   (default: assets/Sound next to this repository's tools/)

Every sound is built from a few voices (sine sweeps, soft square and triangle tones, filtered
noise) under short attack/decay envelopes, 16-bit mono PCM at 22050 Hz, written with the
standard library only. The noise comes from a fixed-seed generator, so running the tool again
gives byte-identical files.

  PopUp       rising blip of a message box
  So_punch1   a punch: low thump under a short noise burst
  So_fail2    the player falls: a sliding, wobbling tone down an octave and a half
  So_victory  won level: a bright major arpeggio with a held chord
  So_fail     lost level: three slow falling minor steps
  So_click    button tick
  Bg_music    a calm four-bar loop (bass, chords, melody) that repeats seamlessly
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def sweep(seconds, f0, f1, peak):
    """The original blip: a sine sweep under a squared decay (kept for PopUp)."""
    frames = int(round(seconds * RATE))
    attack = max(1, int(0.008 * RATE))
    phase = 0.0
    out = []
    for i in range(frames):
        t = i / frames
        freq = f0 + (f1 - f0) * t
        phase += 2.0 * math.pi * freq / RATE
        env = min(1.0, i / attack) * (1.0 - t) ** 2
        out.append(peak * env * math.sin(phase))
    return out


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix_into(buf, voice, at_seconds, gain=1.0):
    start = int(round(at_seconds * RATE))
    need = start + len(voice)
    if len(buf) < need:
        buf.extend([0.0] * (need - len(buf)))
    for i, v in enumerate(voice):
        buf[start + i] += gain * v


def envelope(i, frames, attack_s, release_s):
    a = max(1, int(attack_s * RATE))
    r = max(1, int(release_s * RATE))
    e = min(1.0, i / a)
    tail = frames - i
    if tail < r:
        e *= tail / r
    return e


def tone(seconds, freq, shape="sine", attack=0.01, release=0.08, decay=0.0, vibrato=0.0):
    """One note. `decay` (per second) gives a plucked fall-off; `vibrato` is a depth in Hz."""
    frames = int(round(seconds * RATE))
    out = []
    phase = 0.0
    for i in range(frames):
        t = i / RATE
        f = freq + vibrato * math.sin(2.0 * math.pi * 5.5 * t)
        phase += 2.0 * math.pi * f / RATE
        if shape == "sine":
            s = math.sin(phase)
        elif shape == "triangle":
            s = 2.0 / math.pi * math.asin(math.sin(phase))
        elif shape == "soft_square":
            s = math.tanh(3.0 * math.sin(phase)) * 0.8
        else:
            raise ValueError(shape)
        e = envelope(i, frames, attack, release) * math.exp(-decay * t)
        out.append(s * e)
    return out


def glide(seconds, f0, f1, shape="triangle", attack=0.005, release=0.1, vibrato=0.0, curve=1.0):
    frames = int(round(seconds * RATE))
    out = []
    phase = 0.0
    for i in range(frames):
        t = i / frames
        f = f0 * (f1 / f0) ** (t ** curve)
        f += vibrato * math.sin(2.0 * math.pi * 7.0 * i / RATE)
        phase += 2.0 * math.pi * f / RATE
        s = math.sin(phase) if shape == "sine" else 2.0 / math.pi * math.asin(math.sin(phase))
        out.append(s * envelope(i, frames, attack, release))
    return out


def noise_burst(seconds, rng, decay, lowpass):
    """White noise through a one-pole low-pass, falling off exponentially."""
    frames = int(round(seconds * RATE))
    out = []
    y = 0.0
    for i in range(frames):
        x = rng.uniform(-1.0, 1.0)
        y += lowpass * (x - y)
        out.append(y * math.exp(-decay * i / RATE) * envelope(i, frames, 0.001, 0.01))
    return out


def normalise(buf, peak):
    top = max(1e-9, max(abs(v) for v in buf))
    return [v * peak / top for v in buf]


def note(name):
    """Frequency of a note like "A4" or "C#5"."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    base = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        base += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        base -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2.0 ** ((base + 12 * (octave - 4)) / 12.0)


def make_popup(_rng):
    return sweep(0.15, 620.0, 1240.0, 0.6)


def make_punch(rng):
    buf = []
    mix_into(buf, glide(0.16, 150.0, 55.0, shape="sine", attack=0.002, release=0.05, curve=0.5), 0.0, 1.0)
    mix_into(buf, noise_burst(0.09, rng, decay=45.0, lowpass=0.35), 0.0, 0.7)
    mix_into(buf, noise_burst(0.03, rng, decay=120.0, lowpass=0.9), 0.0, 0.25)
    return normalise(buf, 0.85)


def make_fall(_rng):
    buf = []
    mix_into(buf, glide(0.7, note("E5"), note("A3"), shape="triangle", release=0.25, vibrato=12.0, curve=1.4), 0.0)
    mix_into(buf, glide(0.7, note("E4"), note("A2"), shape="sine", release=0.25, curve=1.4), 0.0, 0.5)
    return normalise(buf, 0.7)


def make_victory(_rng):
    buf = []
    steps = ["C5", "E5", "G5", "C6"]
    for k, n in enumerate(steps):
        mix_into(buf, tone(0.18, note(n), "soft_square", attack=0.005, release=0.06, decay=4.0), 0.1 * k, 0.5)
        mix_into(buf, tone(0.18, note(n) * 2.0, "sine", attack=0.005, release=0.06, decay=6.0), 0.1 * k, 0.15)
    for n in ["C5", "E5", "G5", "C6"]:
        mix_into(buf, tone(0.75, note(n), "triangle", attack=0.02, release=0.35, decay=1.5, vibrato=2.0), 0.42, 0.3)
    mix_into(buf, tone(0.9, note("C3"), "sine", attack=0.01, release=0.4, decay=1.2), 0.42, 0.5)
    return normalise(buf, 0.75)


def make_fail(_rng):
    buf = []
    for k, n in enumerate(["G4", "Eb4", "C4"]):
        length = 0.28 if k < 2 else 0.6
        mix_into(buf, tone(length, note(n), "triangle", attack=0.01, release=0.12, decay=1.8, vibrato=3.0), 0.27 * k, 0.6)
        mix_into(buf, tone(length, note(n) / 2.0, "sine", attack=0.01, release=0.12, decay=1.8), 0.27 * k, 0.35)
    return normalise(buf, 0.65)


def make_click(rng):
    buf = []
    mix_into(buf, tone(0.04, 1800.0, "sine", attack=0.001, release=0.02, decay=60.0), 0.0, 0.8)
    mix_into(buf, noise_burst(0.015, rng, decay=300.0, lowpass=0.6), 0.0, 0.3)
    return normalise(buf, 0.5)


def make_music(_rng):
    """Four bars at 100 beats a minute: I - vi - IV - V in C, a plucked bass, soft pads and a
    triangle melody. Notes end before the bar line, so the loop joins without a click."""
    beat = 60.0 / 100.0
    bars = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]),
            ("F2", ["F3", "A3", "C4"]), ("G2", ["G3", "B3", "D4"])]
    melody = [["E5", "G5", "E5", "D5"], ["C5", "E5", "A4", "C5"],
              ["A4", "C5", "F5", "E5"], ["D5", "B4", "G4", "D5"]]
    total = 16 * beat
    buf = silence(total)
    for b, (bass, chord) in enumerate(bars):
        t0 = 4 * beat * b
        for k in range(4):
            mix_into(buf, tone(beat * 0.9, note(bass), "sine", attack=0.005, release=0.1, decay=2.5), t0 + k * beat, 0.55)
        for n in chord:
            mix_into(buf, tone(4 * beat - 0.05, note(n), "sine", attack=0.25, release=0.6, vibrato=1.5), t0, 0.12)
        for k, n in enumerate(melody[b]):
            mix_into(buf, tone(beat * 0.8, note(n), "triangle", attack=0.01, release=0.15, decay=2.0), t0 + k * beat, 0.3)
    buf = buf[: int(round(total * RATE))]
    return normalise(buf, 0.5)


SOUNDS = {
    "PopUp": make_popup,
    "So_punch1": make_punch,
    "So_fail2": make_fall,
    "So_victory": make_victory,
    "So_fail": make_fail,
    "So_click": make_click,
    "Bg_music": make_music,
}


def to_pcm(samples):
    out = bytearray()
    for v in samples:
        out += struct.pack("<h", max(-32768, min(32767, int(round(32767 * v)))))
    return bytes(out)


def write_wav(path, pcm):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "Sound")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in SOUNDS.items():
        rng = random.Random(name)
        path = os.path.join(out_dir, name + ".wav")
        write_wav(path, to_pcm(make(rng)))
        print(path)


if __name__ == "__main__":
    main()
