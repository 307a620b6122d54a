#!/usr/bin/env python3
"""Writes the seed corpora of the text string targets.

TextEncoded: encoded strings as little-endian words (without the TERM_FINAL
the target appends): ids, keys, each parameter kind, literal runs, player
references, a string nested 300 levels deep (beyond the quiet checks' limit)
and one just within it, and broken shapes.
TextBlock: two bytes (strings per file - 1, id asked for), then a block of
string records: raw and packed, short, truncated, a size below 6 and a
record with no bits per character.
"""
import os
import struct

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def words(*ws):
    return b"".join(struct.pack("<H", w) for w in ws)


def record(payload, base=0, bits=16, size=None):
    return struct.pack("<HHBB", 6 + len(payload) if size is None else size, base, bits, 0) + payload


def nested(depth):
    ws = [0x0105]
    for _ in range(depth):
        ws += [0x010A, 0x0105]
    return words(*(ws + [1] * depth))


def main():
    enc = os.path.join(CORPUS, "TextEncoded")
    blk = os.path.join(CORPUS, "TextBlock")
    os.makedirs(enc, exist_ok=True)
    os.makedirs(blk, exist_ok=True)
    seeds = {
        "id": words(0x0105),
        "id-key": words(0x0105, 0x8A51, 0xD324, 0xDAC3, 0x11EF),
        "params": words(0x8101, 0x0100, 0x0101, 0x0101, 0x0107, 0x61, 0x5C, 0x5B, 0x1, 0x010B, 0x0109, 0x1),
        "references": words(0x0105, 0x010D, 0x0102, 0x010E, 0x0101, 0x010F, 0x8102, 0x1470),
        "runs": words(0x0105, 0x0003, 0x48, 0x69, 0x0001, 0x0002, 0x0106, 0x0003, 0x21, 0x0001),
        "nested-refs": words(0x0105, 0x010A, 0x0106, 0x010D, 0x0104, 0x0001, 0x010C, 0x0003, 0x78, 0x1, 0x1),
        "deep-300": nested(300),
        "deep-256": nested(256),
        "top-intermediate": words(0x0105, 0x0001),
        "bad-char": words(0x0105, 0x0003, 0x0009, 0x0001),
        "bad-param": words(0x0105, 0x0110, 0x0101),
        "cut-value": words(0x8105),
    }
    for name, data in seeds.items():
        with open(os.path.join(enc, name), "wb") as f:
            f.write(data)

    hello = "Hello".encode("utf-16-le")
    packed = bytes([0x74, 0xB1, 0x26, 0x28, 0x00])
    blocks = {
        "raw-three": bytes([2, 1]) + record(hello) + record(b"") + record("%num1%".encode("utf-16-le")),
        "packed": bytes([1, 0]) + record(packed, 0, 5) + record(bytes([0x41, 0x42, 0xC5]), 0x40, 7),
        "odd-raw": bytes([0, 0]) + record(b"\x48\x00\x69"),
        "truncated": bytes([3, 0]) + record(hello) + record(hello) + record(b"x", size=200),
        "size-below-6": bytes([2, 0]) + record(hello) + record(b"", size=4) + record(hello),
        "zero-bits": bytes([2, 0]) + record(hello) + record(b"\x01", bits=0) + record(hello),
        "control-chars": bytes([0, 0]) + record("a\x01\tb%".encode("utf-16-le")),
        "empty": bytes([0, 0]),
    }
    for name, data in blocks.items():
        with open(os.path.join(blk, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
