#!/usr/bin/python3
"""Model of the explored-area band stream, written from its rules.

The map is width x height cells (width a multiple of 32), cell (x, row) at
bit (x + row * width) of little-endian 32-bit words. The stream holds one
band for every 16 rows: a u16 length L, then L bytes of run codes. Runs
alternate clear and set, starting with clear; a run's length is bytes
added while a byte is 255; the first run of a band takes the sum, every
later run 1 + the sum. Bits fill the band's words from bit 0; bits past the
band are dropped and the bits of an incomplete last word are not stored.
A band ends L + 2 bytes after its start or at the stream's end; decoding
stops when fewer than 2 bytes remain or every band is done.

  explored_map_model.py cases PATH   random maps and streams with the bits
                                     the client must decode (below)
  explored_map_model.py bench PATH   a 2048 x 2048 map, its stream and
                                     numpy's unpackbits time over its bits

Case file (little-endian u32 words unless said): case count; per case
width, height, stream size, piece count, the pieces' word counts (each at
most 64, together covering the stream), the stream bytes, the decoded word
count, the decoded words.
"""
import random
import struct
import sys
import time

import numpy as np

BAND_ROWS = 16


def encode_run(value):
    out = bytearray()
    while value >= 255:
        out.append(255)
        value -= 255
    out.append(value)
    return out


def encode(bits, width, height):
    """bits: numpy bool array of height x width. Every band's runs, the
    trailing clear run included, so that each band's words are whole."""
    assert width % 32 == 0
    stream = bytearray()
    for band in range(height // BAND_ROWS):
        cells = bits[band * BAND_ROWS:(band + 1) * BAND_ROWS].reshape(-1)
        change = np.flatnonzero(np.diff(cells.astype(np.int8))) + 1
        edges = np.concatenate(([0], change, [cells.size]))
        lengths = np.diff(edges).tolist()
        if cells[0]:
            lengths = [0] + lengths
        code = bytearray(encode_run(lengths[0]))
        for n in lengths[1:]:
            code += encode_run(n - 1)
        assert len(code) < 65536, "a band's codes past a u16 length"
        stream += struct.pack("<H", len(code)) + code
    return bytes(stream)


def decode(stream, width, height):
    """The words the client must hold after decoding stream."""
    assert width % 32 == 0
    words = [0] * (width * height // 32)
    if len(stream) < 2:
        return words
    band_words = width * BAND_ROWS // 32
    at = 0
    for band in range(height // BAND_ROWS):
        if len(stream) - at < 2:
            break
        length = stream[at] | stream[at + 1] << 8
        end = min(at + 2 + length, len(stream))
        p = at + 2
        acc, nacc, stored = 0, 0, 0
        base = band * band_words
        value, first = 0, True
        while p < end:
            run = 0
            while p < end:
                byte = stream[p]
                p += 1
                run += byte
                if byte != 255:
                    break
            if not first:
                run += 1
            first = False
            # Bit by bit into the accumulator, as the rules state it.
            while run and stored < band_words:
                take = min(run, 32 - nacc)
                if value:
                    acc |= ((1 << take) - 1) << nacc
                nacc += take
                run -= take
                if nacc == 32:
                    words[base + stored] = acc
                    stored += 1
                    acc, nacc = 0, 0
            value ^= 1
        at = end
    return words


def words_of(bits, width, height):
    flat = np.zeros(width * height, dtype=bool)
    flat[:] = bits.reshape(-1)
    packed = np.packbits(flat, bitorder="little")
    return np.frombuffer(packed.tobytes(), dtype="<u4").tolist() if packed.size else []


def pieces_of(size, rnd):
    words = (size + 3) // 4
    out = []
    while words > 0:
        n = rnd.randint(1, 64)
        out.append(min(n, words))
        words -= out[-1]
    return out


def random_map(rnd, width, height):
    kind = rnd.choice(["noise", "blobs", "empty", "full", "stripes"])
    if kind == "noise":
        return np.array([[rnd.random() < 0.5 for _ in range(width)] for _ in range(height)], dtype=bool)
    if kind == "empty":
        return np.zeros((height, width), dtype=bool)
    if kind == "full":
        return np.ones((height, width), dtype=bool)
    if kind == "stripes":
        m = np.zeros((height, width), dtype=bool)
        m[:, rnd.randrange(width):] = True
        return m
    m = np.zeros((height, width), dtype=bool)
    for _ in range(rnd.randint(1, 6)):
        x0, y0 = rnd.randrange(width), rnd.randrange(height)
        m[y0:y0 + rnd.randint(1, 40), x0:x0 + rnd.randint(1, 700)] = True
    return m


def cases(path):
    rnd = random.Random(8117)
    out = []
    # Maps coded by the encoder: the decoding is the map (rows past the last
    # whole band stay clear).
    for _ in range(60):
        width = 32 * rnd.choice([1, 2, 3, 8, 40])
        height = rnd.choice([16, 32, 47, 64, 80, 5])
        bits = random_map(rnd, width, height)
        stream = encode(bits, width, height)
        expected = decode(stream, width, height)
        kept = bits.copy()
        kept[(height // BAND_ROWS) * BAND_ROWS:] = False
        assert expected == words_of(kept, width, height), "the model's coder and decoder disagree"
        out.append((width, height, stream, expected))
    # Streams as a server might get them wrong: cut short, band lengths
    # past the stream, runs passing a band's end, random bytes.
    for _ in range(60):
        width = 32 * rnd.choice([1, 2, 4])
        height = rnd.choice([16, 32, 48])
        stream = bytearray(encode(random_map(rnd, width, height), width, height))
        how = rnd.choice(["cut", "long", "garbage", "bigruns"])
        if how == "cut":
            stream = stream[:rnd.randrange(len(stream) + 1)]
        elif how == "long":
            stream[0:2] = struct.pack("<H", rnd.randrange(len(stream), 65536))
        elif how == "garbage":
            stream = bytearray(rnd.randrange(256) for _ in range(rnd.randrange(1, 300)))
        else:
            code = bytearray([3, 255, 255, 255, 10, 0, 255, 40])
            stream = bytearray(struct.pack("<H", len(code))) + code + stream
        out.append((width, height, bytes(stream), decode(bytes(stream), width, height)))
    with open(path, "wb") as f:
        f.write(struct.pack("<I", len(out)))
        for width, height, stream, expected in out:
            pieces = pieces_of(len(stream), rnd)
            f.write(struct.pack("<4I", width, height, len(stream), len(pieces)))
            f.write(struct.pack("<%dI" % len(pieces), *pieces))
            f.write(stream)
            f.write(struct.pack("<I", len(expected)))
            f.write(struct.pack("<%dI" % len(expected), *expected))


def bench(path):
    """A 2048 x 2048 explored map: open country crossed by paths, with
    explored clearings; then numpy's unpackbits over its packed bits."""
    width = height = 2048
    rng = np.random.default_rng(23)
    bits = np.zeros((height, width), dtype=bool)
    for _ in range(400):
        x0, y0 = rng.integers(0, width), rng.integers(0, height)
        w, h = rng.integers(8, 200), rng.integers(8, 200)
        bits[y0:y0 + h, x0:x0 + w] = True
    for _ in range(200):
        y = rng.integers(0, height)
        bits[y:y + 3, rng.integers(0, width // 2):] = True
    stream = encode(bits, width, height)
    expected = words_of(bits, width, height)
    assert decode(stream, width, height) == expected
    packed = np.frombuffer(struct.pack("<%dI" % len(expected), *expected), dtype=np.uint8)
    np.unpackbits(packed, bitorder="little")
    runs, start = 0, time.perf_counter()
    while time.perf_counter() - start < 1.0:
        np.unpackbits(packed, bitorder="little")
        runs += 1
    seconds = (time.perf_counter() - start) / runs
    with open(path, "wb") as f:
        f.write(struct.pack("<3Id", width, height, len(stream), seconds))
        f.write(stream)
        f.write(packed.tobytes())


if __name__ == "__main__":
    {"cases": cases, "bench": bench}[sys.argv[1]](sys.argv[2])
