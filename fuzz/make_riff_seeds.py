#!/usr/bin/env python3
"""Writes the seed corpus of the chunk file reader (fuzz/corpus/Riff): files
built here with struct, independently of the program's writer: the magic
"ffvr", a type byte, then chunks of u32 id, u32 size and the data, little-
endian and unpadded, including the awkward ones (empty, repeated ids,
truncated, sizes that run past the end or wrap 32-bit arithmetic)."""
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "Riff")
os.makedirs(out, exist_ok=True)


def riff(kind, *chunks, tail=b""):
    body = b"".join(struct.pack("<II", cid, len(data) if size is None else size) + data
                    for cid, data, size in chunks)
    return b"ffvr" + bytes([kind]) + body + tail


def c(cid, data, size=None):
    return (cid, data, size)


seeds = {
    "header-only": riff(2),
    "three-chunks": riff(3, c(7, b"seven"), c(3, b"three"), c(5, bytes(range(40)))),
    "repeated-id": riff(5, c(9, b"old"), c(4, b"mid"), c(9, b"newer")),
    "zero-size": riff(7, c(42, b""), c(1, b"a")),
    "truncated-data": riff(1, c(1, b"ab"), c(2, b"xyz", 5)),
    "truncated-header": riff(1, c(1, b"ab"), tail=b"\x02\x00\x00\x00\x01\x00\x00"),
    "wraps-32-bits": riff(1, c(1, b"ab"), c(2, b"", 0xFFFFFFF8), tail=b"tail"),
    "largest-size": riff(8, c(2, b"xyz", 0xFFFFFFFF)),
    "swallows-next": riff(4, c(1, b"ab", 11), c(2, b"cde")),
    "bad-type": b"ffvr\x09" + struct.pack("<II", 1, 1) + b"x",
    "bad-magic": b"ffvR\x01",
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
