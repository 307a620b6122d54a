#!/usr/bin/env python3
"""Writes the archive fuzz seed corpus with an independent writer of the
archive format (docs/formats/archive.md), so the seeds also check that the
engine reads what the format note describes."""
import os
import struct
import zlib

BLOCK = 512
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "Archive")


def rnd(n):
    return (n + BLOCK - 1) // BLOCK * BLOCK


def entry(off=0, size=0, trailer=0, flags=0, stream=0, nxt=0, crc=0):
    return struct.pack("<QIHBBII", off, size, trailer, flags, stream, nxt, crc)


def build(files, links=(), seq=7, flags=0, extra_mft_copy=False):
    """files: list of (id, [(stream, bytes)]); links: (new id, existing id)."""
    blob = bytearray(BLOCK)  # block 0: the header, written last
    entries = [None] * 16
    dir_records = []
    file_entries = []
    for fid, streams in files:
        head = 16 + len(file_entries)
        idxs = []
        for k, (stream, data) in enumerate(streams):
            off = len(blob) if data else 0
            if data:
                blob += data + bytes(rnd(len(data)) - len(data))
            idxs.append((off, len(data), stream, zlib.crc32(data) if data else 0))
        for k, (off, size, stream, crc) in enumerate(idxs):
            nxt = head + k + 1 if k + 1 < len(idxs) else 0
            file_entries.append(entry(off, size, 0, 3 if k == 0 else 1, stream, nxt, crc))
        dir_records.append((fid, head))
    heads = dict(dir_records)
    for new, old in links:
        dir_records.append((new, heads[old]))
    dirdata = b"".join(struct.pack("<II", f, i) for f, i in dir_records)
    dir_off = len(blob) if dirdata else 0
    if dirdata:
        blob += dirdata + bytes(rnd(len(dirdata)) - len(dirdata))
    n = 16 + len(file_entries)
    mft_off = len(blob)
    mft_size = 24 * n
    e0 = struct.pack("<IIII", 0x1A74664D, seq, 0, n) + bytes(8)
    e1 = entry(0, 32, 0, 3, 0, 0, 0)
    e2 = entry(dir_off, len(dirdata), 0, 3, 0, 0, zlib.crc32(dirdata) if dirdata else 0)
    rest = bytes(24 * 12) + b"".join(file_entries)
    crc = zlib.crc32(e0 + e1 + e2 + rest)  # bytes 0..71, then 96..end
    e3 = entry(mft_off, mft_size, 0, 3, 0, 0, crc)
    mft = e0 + e1 + e2 + e3 + rest
    blob += mft + bytes(rnd(len(mft)) - len(mft))
    if extra_mft_copy:
        # An older copy (sequence - 1) after it, as a commit leaves in free space.
        old = bytearray(mft)
        struct.pack_into("<I", old, 4, seq - 1)
        blob += bytes(old) + bytes(rnd(len(old)) - len(old))
    h = bytes([0x33, ord("Q"), ord("Z"), 0x1A]) + struct.pack("<II", 32, BLOCK)
    h += struct.pack("<I", zlib.crc32(h)) + struct.pack("<QII", mft_off, mft_size, flags)
    blob[0:32] = h
    return bytes(blob)


def main():
    os.makedirs(OUT, exist_ok=True)
    three = build([(1, [(0, b"alpha" * 40)]), (2, [(0, b"beta" * 300), (1, b"b1"), (7, b"")]),
                   (65281, [(0, bytes(range(256)) * 3)])], links=[(5, 2)])
    seeds = {
        "empty.bin": build([]),
        "three_files.bin": three,
        "corrupt_flag.bin": build([(9, [(0, b"x" * 700)])], flags=2),
        "header_damaged.bin": b"\x00" * 4 + three[4:],
        "stale_copy.bin": build([(3, [(0, b"y" * 100)])], extra_mft_copy=True),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
