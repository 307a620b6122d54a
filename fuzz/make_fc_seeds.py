#!/usr/bin/env python3
"""Writes the seed corpora of the file-server packet receiver
(fuzz/corpus/FcPacket) and the dependency table reader (fuzz/corpus/FcDep),
built here with struct from the wire description in docs/NetFileServer.md.

A packet seed is a list of blocks, each one byte n followed by n + 1 bytes
(FcPacketFuzz.cpp)."""
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(here, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def packet(seq, kind, payload=b"", size=None):
    return struct.pack("<BBH", seq, kind, 4 + len(payload) if size is None else size) + payload


def blocks(stream, size=200):
    out = b""
    for i in range(0, len(stream), size):
        part = stream[i:i + size]
        out += bytes([len(part) - 1]) + part
    return out


A = 0x5000
info = packet(241, 2, struct.pack("<7I", 3, 2, A, 0, 0, 0, A))
body = b"vendral " * 40
crc = zlib.crc32(body + struct.pack("<I", A))
start = packet(241, 5, struct.pack("<4I", A, len(body), len(body), crc))
data = packet(241, 6, body)
big = packet(241, 6, b"x" * 2000)
packets = {
    "hello-and-nop": packet(241, 1, b"\0" * 4) + packet(241, 9),
    "information": info,
    "whole-file": start + data,
    "file-in-small-blocks": start + packet(241, 6, body[:100]) + packet(241, 6, body[100:]),
    "sequence-step": packet(241, 9) + packet(242, 9) + packet(242, 1, b"\0" * 4),
    "sync-answer": packet(241, 15, struct.pack("<I", A)),
    "large-packet": packet(241, 5, struct.pack("<4I", 7, 4000, 4000, 0)) + big,
    "size-limit": packet(241, 5, struct.pack("<4I", 7, 0x3F00000, 16, 0)),
    "bad-sequence": packet(243, 9),
    "type-4": packet(241, 4, b"\0" * 8),
    "short-size": packet(241, 9, size=3),
    "start-during-transfer": start + packet(241, 6, body[:10]) + start,
}
for name, stream in packets.items():
    write("FcPacket", name, blocks(stream, 37 if "blocks" in name or "large" in name else 200))


def table(records):
    out = struct.pack("<I", 0)
    for value, fid, deps in records:
        out += struct.pack("<II", value, fid) + b"".join(struct.pack("<I", d) for d in deps) + struct.pack("<I", 0)
    return out


deps = {
    "format-word": table([]),
    "chain": table([(0xA0, 0xA, [0xB]), (0xB0, 0xB, [0xC]), (0xC0, 0xC, [])]),
    "cycle": table([(1, 5, [6]), (2, 6, [5])]),
    "unknown-dependency": table([(1, 5, [99])]),
    "duplicate": table([(1, 5, []), (2, 5, [])]),
    "zero-value": table([(0, 5, [])]),
    "zero-id": table([(1, 0, [])]),
    "no-terminator": table([(1, 5, [])])[:-4] + struct.pack("<I", 6),
    "bad-format": struct.pack("<I", 1) + table([(1, 5, [])])[4:],
    "short": b"\0\0\0",
}
for name, data in deps.items():
    write("FcDep", name, data)
