#!/usr/bin/env python3
"""Writes the seed corpus of the message decoder fuzz target
(fuzz/corpus/MsgDecode): byte 0 = 1 (plain message bytes), byte 1 = the
delivery size of the split run, then messages of the target's layouts."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "MsgDecode")


def u8(v): return struct.pack("<B", v)
def u16(v): return struct.pack("<H", v)
def u32(v): return struct.pack("<I", v)
def text(s): return u16(len(s)) + s.encode("utf-16-le")


words = u16(1) + u32(0x11223344) + u32(5) + u32(6) + u32(7) + u32(8) + u32(9) + u32(10)
ints = u16(2) + u8(0xFF) + u16(0x1234) + u32(0xDEADBEEF) + u8(1) + u16(2) + b"abc" + b"0123456"
arrays = u16(3) + u16(5) + bytes(range(20)) + text("hello") + u16(9) + bytes(range(9)) + u16(2) + bytes(16)
arrays_empty = u16(3) + u16(0) + text("") + u16(0) + u16(0)
group = u16(4) + u16(7) + u8(2) + u8(1) + text("ab") + u16(1) + b"xy" + u8(2) + text("") + u16(3) + b"123456"
group_max = u16(4) + u16(7) + u8(11) + (u8(9) + text("abc") + u16(3) + b"qwerty") * 11
group_none = u16(4) + u16(7) + u8(0)
empty = u16(5)
refuse = u16(9) + u32(1)

seeds = {
    "words": b"\x01\x01" + words,
    "ints": b"\x01\x03" + ints,
    "arrays": b"\x01\x07" + arrays + arrays_empty,
    "group": b"\x01\x02" + group + group_none,
    "group_max": b"\x01\x05" + group_max,
    "all_in_a_row": b"\x01\x0b" + words + ints + arrays + group + empty + group_max + empty,
    "refused_then_more": b"\x01\x01" + empty + refuse + words,
    "count_over_max": b"\x01\x01" + u16(3) + u16(6) + bytes(24),
    "string_at_max": b"\x01\x02" + u16(3) + u16(0) + u16(6) + bytes(12),
    "group_over_max": b"\x01\x01" + u16(4) + u16(1) + u8(12),
    "unknown_code": b"\x01\x04" + u16(0x8001) + words,
    "cipher_text": b"\x00\x03" + bytes((i * 37 + 11) & 0xFF for i in range(96)),
    "cut_short": b"\x01\x01" + arrays[:-5],
}
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
