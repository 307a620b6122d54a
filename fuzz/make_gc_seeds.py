#!/usr/bin/env python3
"""Seeds of the GcAuthSession fuzz target: byte 0 picks the delivery size,
the rest is the auth server's plain message stream (protocol 3)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "GcAuthSession")


def code(c):
    return struct.pack("<H", c)


def i32(*values):
    return b"".join(struct.pack("<I", v) for v in values)


def text(s):
    units = s.encode("utf-16-le")
    return struct.pack("<H", len(units) // 2) + units


def array(data):
    return struct.pack("<H", len(data)) + data


HELLO = code(1) + i32(0x1234, 77, 0, 0)
LOGIN = (code(17) + i32(1, 2, 3) + bytes(8) + bytes(8) + bytes(16) + bytes(16) + i32(4) +
         array(bytes([5, 0, 1, 0])) + b"\x01" + i32(9))
SEEDS = {
    "hello": b"\x00" + HELLO,
    "session": b"\x07" + HELLO + LOGIN + code(3) + i32(1, 0) + code(12) + i32(8) + text("Sender") + text("hi") +
    code(24) + i32(0) + i32(0, 1 << 30) + i32(0, 0) + array(bytes([9, 0, 1, 0, 4, 0, 2, 0])) +
    code(18) + i32(1, 0) + bytes(range(16)) + text("From") + text("") + text("text") + code(19) + i32(0) +
    code(32) + i32(5) + struct.pack("<HBB", 7, 1, 2) + text("Pal"),
    "file": b"\x3F" + HELLO + code(23) + array(i32(4, 0xCBF43926) + b"1234") + code(23) + array(b""),
    "replies": b"\x02" + HELLO + code(26) + i32(3) + b"\x02\x01\x02\x03\x04" + code(8) + i32(4, 2) +
    bytes(24) + i32(0) + code(4) + i32(1) + text("status") + code(35) + i32(1, 2) + bytes(48) + text("item"),
    "nocontent": b"\x05" + HELLO + code(24) + i32(0) + bytes(16) + array(b""),
    "badcart": b"\x10" + HELLO + code(31) + i32(1) + array(i32(1, 2)) + array(i32(1, 2, 3)),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
