"""MP3 fixtures for the decode tests, made with standard tools, and the
comparison of the client's PCM against an independent decoder.

  make DIR            writes DIR/<name>.mp3 (encoded by lame from tones and
                      noise made here) and DIR/<name>.ref.wav (lame --decode
                      of it); DIR/<name>.amp.mp3 has an "AMP" header (counts
                      576 and 1152) before the same frames. Prints the names.
  compare RAW REF CH  aligns the client's raw 16-bit PCM (RAW) with the
                      reference wave by cross-correlation and prints
                      "ok <largest difference> <offset> <overlap>".
"""
import struct
import subprocess
import sys
import wave

import numpy as np

FIXTURES = [
    # name, rate, channels, seconds, kind, bitrate
    ("tone_m44", 44100, 1, 1.0, "tone", 96),
    ("noise_s32", 32000, 2, 0.6, "noise", 128),
    ("tone_m22", 22050, 1, 1.0, "tone", 48),
    ("tone_s22", 22050, 2, 0.8, "tone", 64),
    ("long_s44", 44100, 2, 20.0, "tone", 128),
]


def signal(rate, channels, seconds, kind, seed):
    n = int(rate * seconds)
    t = np.arange(n) / rate
    rng = np.random.default_rng(seed)
    cols = []
    for c in range(channels):
        if kind == "tone":
            x = 0.5 * np.sin(2 * np.pi * (440.0 + 110.0 * c) * t) + 0.2 * np.sin(2 * np.pi * 1375.0 * t)
        else:
            x = rng.uniform(-0.4, 0.4, n)
        cols.append(x)
    pcm = np.clip(np.stack(cols, axis=1) * 32767.0, -32768, 32767).astype("<i2")
    return pcm


def write_wav(path, rate, pcm):
    with wave.open(path, "wb") as w:
        w.setnchannels(pcm.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def make(out):
    for i, (name, rate, channels, seconds, kind, kbps) in enumerate(FIXTURES):
        src = f"{out}/{name}.src.wav"
        mp3 = f"{out}/{name}.mp3"
        write_wav(src, rate, signal(rate, channels, seconds, kind, i))
        mode = ["-m", "m"] if channels == 1 else ["-m", "s"]
        subprocess.run(["lame", "--quiet", "-b", str(kbps), *mode, src, mp3], check=True)
        subprocess.run(["lame", "--quiet", "--decode", mp3, f"{out}/{name}.ref.wav"], check=True)
        data = open(mp3, "rb").read()
        with open(f"{out}/{name}.amp.mp3", "wb") as f:
            f.write(b"AMP" + struct.pack("<II", 576, 1152) + data)
        print(name, rate, channels)


def compare(raw_path, ref_path, channels):
    got = np.frombuffer(open(raw_path, "rb").read(), dtype="<i2").astype(np.int64)
    with wave.open(ref_path, "rb") as w:
        ref = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int64)
    got = got.reshape(-1, channels)[:, 0]
    ref = ref.reshape(-1, channels)[:, 0]
    # The two decoders may start at different points of the encoder's delay:
    # the offset that best lines up a stretch from the middle decides.
    best, best_offset = None, 0
    for offset in range(-3000, 3001):
        a0, b0 = max(0, offset), max(0, -offset)
        m = min(len(got) - a0, len(ref) - b0, 20000)
        if m < 1000:
            continue
        d = np.abs(got[a0:a0 + m] - ref[b0:b0 + m]).sum()
        if best is None or d < best:
            best, best_offset = d, offset
    a0, b0 = max(0, best_offset), max(0, -best_offset)
    m = min(len(got) - a0, len(ref) - b0)
    diff = int(np.abs(got[a0:a0 + m] - ref[b0:b0 + m]).max()) if m > 0 else -1
    print("ok", diff, best_offset, m)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        compare(sys.argv[2], sys.argv[3], int(sys.argv[4]))
