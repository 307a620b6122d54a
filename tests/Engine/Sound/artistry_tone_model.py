"""The adaptive-music stand-in's tone sequence, written from
docs/adaptive-music.md.

Input: argv[1] the six start-block words, comma-separated; argv[2] the
number of samples. Output: the samples as little-endian 16-bit bytes, in
hexadecimal, on one line.
"""
import math
import struct
import sys

RATE = 22050
NOTE = 4410
RAMP = 441
AMPLITUDE = 8000.0
BASE = 220.0
STEPS = [0, 2, 4, 7, 9, 12, 14, 16]
M32 = 0xFFFFFFFF


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & M32
    return h


def mix32(x):
    x ^= x >> 16
    x = (x * 0x7FEB352D) & M32
    x ^= x >> 15
    x = (x * 0x846CA68B) & M32
    x ^= x >> 16
    return x


def sample(seed, n):
    note, m = divmod(n, NOTE)
    pick = mix32(seed ^ ((note * 0x9E3779B9) & M32)) % 8
    f = BASE * 2.0 ** (STEPS[pick] / 12.0)
    gain = min(1.0, m / RAMP, (NOTE - 1 - m) / RAMP)
    v = AMPLITUDE * gain * math.sin(2.0 * math.pi * f * m / RATE)
    return int(math.floor(v + 0.5)) if v >= 0 else -int(math.floor(-v + 0.5))


def main():
    words = [int(w, 0) & M32 for w in sys.argv[1].split(",")]
    count = int(sys.argv[2])
    seed = fnv1a(struct.pack("<6I", *words))
    out = b"".join(struct.pack("<h", sample(seed, n)) for n in range(count))
    print(out.hex())


if __name__ == "__main__":
    main()
