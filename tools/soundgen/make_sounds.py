#!/usr/bin/env python3
"""Synthesises the game's short interface sounds as WAV files.

Usage: make_sounds.py [output folder]   (default: assets/Sound next to this repository's tools/)

Each sound is a sine sweep under a short attack/decay envelope, 16-bit mono PCM at 22050 Hz,
written with the standard library only. Running it again gives byte-identical files.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050

# name: (seconds, start Hz, end Hz, peak amplitude 0..1)
SOUNDS = {
    "PopUp": (0.15, 620.0, 1240.0, 0.6),
}


def synth(seconds, f0, f1, peak):
    frames = int(round(seconds * RATE))
    attack = max(1, int(0.008 * RATE))
    phase = 0.0
    out = bytearray()
    for i in range(frames):
        t = i / frames
        freq = f0 + (f1 - f0) * t
        phase += 2.0 * math.pi * freq / RATE
        env = min(1.0, i / attack) * (1.0 - t) ** 2
        sample = int(round(32767 * peak * env * math.sin(phase)))
        out += struct.pack("<h", max(-32768, min(32767, sample)))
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
    for name, (seconds, f0, f1, peak) in SOUNDS.items():
        path = os.path.join(out_dir, name + ".wav")
        write_wav(path, synth(seconds, f0, f1, peak))
        print(path)


if __name__ == "__main__":
    main()
