#!/usr/bin/env python3
"""A float64 model of the software mixer's law (docs/sound-mixer.md).

Usage: plat_mixer_model.py OUT_DIR

Writes into OUT_DIR a scene of generated voices (scene.txt, one voiceN.pcm
of 16-bit little-endian PCM each) and expected.pcm: one second (44,100
frames) of the mix as interleaved stereo 16-bit samples.

scene.txt:
  listener X Y Z FX FY FZ ROLLOFF
  voice CHANNELS RATE LOOPING IS3D VOLUME PANL PANR FREQUENCY X Y Z MIN MAX
"""
import os
import sys

import numpy as np

RATE = 44100
FRAMES = RATE

LISTENER = (np.array([100.0, -50.0, 20.0]), np.array([1.0, 1.0, 0.0]), 1.5)

# channels, rate, seconds, looping, 3d, volume, panL, panR, frequency, position, min, max
VOICES = [
    (1, 22050, 0.3, True, False, 0.5, 1.0, 0.3, 22050, (0, 0, 0), 1, 1e9),
    (2, 44100, 0.4, False, False, 0.8, 0.6, 1.0, 66150, (0, 0, 0), 1, 1e9),
    (1, 11025, 0.25, True, True, 1.0, 1.0, 1.0, 8000, (400, 150, -30), 100, 2000),
    (2, 32000, 0.2, True, True, 0.9, 1.0, 1.0, 48000, (-300, 300, 0), 50, 400),
    (1, 44100, 0.1, True, True, 0.3, 1.0, 1.0, 44100, (110, -50, 20), 100, 1000),
    (1, 8000, 0.05, True, False, 0.25, 0.0, 1.0, 199999, (0, 0, 0), 1, 1e9),
    (2, 22050, 0.7, False, True, 0.7, 1.0, 1.0, 11025, (100, -50, 900), 200, 5000),
]


def f32(x):
    """The mixer keeps its settings and gains in single precision."""
    return float(np.float32(x))


def gains(voice):
    _, _, _, _, is3d, volume, pan_l, pan_r, _, position, dmin, dmax = voice
    volume, pan_l, pan_r = f32(volume), f32(pan_l), f32(pan_r)
    if not is3d:
        return volume * pan_l, volume * pan_r
    where, forward, rolloff = LISTENER
    d = np.array(position, dtype=np.float64) - where
    distance = float(np.sqrt(d @ d))
    clamped = min(max(distance, dmin), dmax)
    attenuation = dmin / (dmin + rolloff * (clamped - dmin))
    right = np.array([forward[1], -forward[0], 0.0])  # up (0, 0, -1) x forward
    side = 0.0
    if distance > 0 and np.linalg.norm(right) > 0:
        side = float(np.clip(d @ right / (distance * np.linalg.norm(right)), -1, 1))
    g = volume * attenuation
    return g * min(1.0, 1.0 - side), g * min(1.0, 1.0 + side)


def mix_voice(voice, data, total):
    channels, _, _, looping, is3d, _, _, _, frequency = voice[:9]
    frames = data.shape[0]
    step = (frequency << 32) // RATE
    end = frames << 32
    cursor = np.arange(FRAMES, dtype=object) * step
    if looping:
        cursor = cursor % end
        live = np.ones(FRAMES, dtype=bool)
    else:
        live = cursor < end
        # The voice stops at the frame whose advance reaches the end.
        cursor = np.where(live, cursor, 0)
    index = np.array([int(c) >> 32 for c in cursor], dtype=np.int64)
    frac = np.array([int(c) & 0xFFFFFFFF for c in cursor], dtype=np.float64) / 2.0**32
    nxt = np.where(index + 1 < frames, index + 1, 0 if looping else index)
    a = data[index].astype(np.float64)
    b = data[nxt].astype(np.float64)
    s = a + (b - a) * frac[:, None]
    left, right = gains(voice)
    if channels == 1:
        sl = sr = s[:, 0]
    elif is3d:
        sl = sr = (s[:, 0] + s[:, 1]) * 0.5
    else:
        sl, sr = s[:, 0], s[:, 1]
    total[live, 0] += sl[live] * left
    total[live, 1] += sr[live] * right


def main():
    out = sys.argv[1]
    rng = np.random.default_rng(95)
    total = np.zeros((FRAMES, 2))
    lines = []
    where, forward, rolloff = LISTENER
    lines.append("listener %r %r %r %r %r %r %r" % (*where, *forward, rolloff))
    for n, voice in enumerate(VOICES):
        channels, rate, seconds = voice[:3]
        frames = int(rate * seconds)
        t = np.arange(frames) / rate
        tone = 6000 * np.sin(2 * np.pi * (220 + 110 * n) * t)
        noise = rng.integers(-3000, 3000, size=(frames, channels))
        data = np.clip(tone[:, None] + noise, -32768, 32767).astype(np.int16)
        data[0, :] = 1000 + n  # a first frame that is never silent
        data.astype("<i2").tofile(os.path.join(out, "voice%d.pcm" % n))
        mix_voice(voice, data, total)
        _, _, _, looping, is3d, volume, pan_l, pan_r, frequency, position, dmin, dmax = voice
        lines.append("voice %d %d %d %d %r %r %r %d %r %r %r %r %r" % (
            channels, rate, looping, is3d, volume, pan_l, pan_r, frequency, *position, dmin, dmax))
    expected = np.clip(np.rint(total), -32768, 32767).astype("<i2")
    expected.tofile(os.path.join(out, "expected.pcm"))
    with open(os.path.join(out, "scene.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
