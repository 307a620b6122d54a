#!/usr/bin/env python3
# Seeds of the item message fuzz target (ItCliMsgFuzz.cpp): an inventory's
# life (placing, moving, equipping, weapon sets, gold, bags swapped,
# resized, compacted and removed), items remade and destroyed, assignments
# with clock steps and early ends, notices, and hostile fields (unknown
# owners, slot 40, weapon set 5, file id 0, item id 0x7fffffff). Writes
# fuzz/corpus/ItCliMsg/<name>.
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'ItCliMsg')
os.makedirs(out, exist_ok=True)

# The server table's order (code -> the pick byte).
CODES = [c for c in range(0x138, 0x172) if c not in (0x14d, 0x156)]
assert len(CODES) == 56


def u(*values):
    return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)


def near(v):
    return 0xA5000000 | v


def msg(code, *words):
    return bytes([CODES.index(code)]) + u(*words)


def clock(ms):
    return b'\xff' + u(ms)


def seconds(s):
    return struct.unpack('<I', struct.pack('<f', s))[0]


def general(code, item, file_id, item_type, flags=0):
    return msg(code, near(item), file_id, item_type, 0, 0, 0, 0, flags, 10)


def details(item, quantity, codes):
    # key, quantity, name (length byte, characters), codes (count byte, words)
    return (bytes([CODES.index(0x164)]) + u(near(item), 1, quantity) + bytes([2]) + u(0x108, 0x109)
            + bytes([len(codes)]) + u(*codes))


O, OTHER = near(7), near(8)
seeds = {
    'inventory_life': msg(0x141, O, near(3), near(3), 4) + msg(0x14e, O, near(3), near(4), 1)
    + msg(0x14e, O, near(1), near(4), 0) + msg(0x14a, O, 1, near(1), near(4)) + msg(0x14b, O, 1)
    + msg(0x143, O, 500) + msg(0x152, O, 20) + msg(0x144, O, 7) + msg(0x153, O, 1)
    + msg(0x149, O, 2, near(9), 4, near(3)) + msg(0x14f, O, 2, 0) + msg(0x14f, O, 1, 1)
    + msg(0x14c, O, near(2), 3) + msg(0x146, O, near(2)) + msg(0x154, O, near(6)) + msg(0x154, O, 0)
    + msg(0x155, O, near(1), near(2)) + msg(0x157, O, near(3), near(5), 2) + msg(0x151, O, near(3))
    + msg(0x150, O, near(2)) + msg(0x145, O),
    'remake_destroy': general(0x162, 2, 0x80000222, 2) + general(0x163, 1, 0x333, 5, 0x4)
    + details(1, 3, [0x25B00003, 0x28F00021]) + msg(0x13c, near(1), 9) + msg(0x159, near(1), 5)
    + msg(0x15a, near(1)) + msg(0x15e, near(1), 4) + msg(0x161, near(2), near(2)) + msg(0x161, near(4), near(2))
    + msg(0x161, 0, near(5)) + msg(0x13e, 9, 0x777) + msg(0x13e, 9, 0x777),
    'assignments': msg(0x138, near(1), 9, seconds(2.0)) + clock(1000) + msg(0x138, near(1), 10, seconds(5.0))
    + clock(6000) + msg(0x138, near(2), 9, seconds(0.0)) + msg(0x138, near(3), 9, seconds(7200.0))
    + clock(4194303) + msg(0x15d, near(3), 9) + msg(0x138, near(4), 9, seconds(-1.0))
    + msg(0x138, near(4), 9, 0x7FC00000) + msg(0x138, near(5), 9, seconds(3.0)) + general(0x163, 5, 0x555, 2)
    + clock(5000),
    'notices': msg(0x139, 4) + msg(0x13a, 1, 2) + msg(0x13f, 3, 7) + msg(0x13f, 2, 7) + msg(0x140, 1, 2, 3)
    + msg(0x158, 1, 2, 3) + msg(0x15f, 6, 6) + bytes([CODES.index(0x167)]) + u(1, 2) + bytes([3]) + u(4, 5, 6)
    + msg(0x168) + msg(0x169) + msg(0x16a) + msg(0x16b, 1) + msg(0x16c, 30, 40) + msg(0x16d, 1, 2)
    + bytes([CODES.index(0x16e)]) + u(1, 2) + bytes([2]) + u(4, 5) + msg(0x16f) + msg(0x170) + msg(0x171, 3)
    + msg(0x15b, 1, 2, 3, 4) + msg(0x15c, 1, 2) + bytes([CODES.index(0x13b)]) + u(3, 2) + bytes([2]) + u(65, 66)
    + bytes([0, 0, 0]),
    'hostile': msg(0x14f, near(77), 0, 1) + msg(0x14f, O, 0, 5) + msg(0x141, O, near(6), near(2), 40)
    + msg(0x14a, O, 5, near(1), 0) + msg(0x14b, O, 5) + msg(0x14a, OTHER, 1, near(1), 0)
    + general(0x162, 0x7FFFFFFF, 0x100, 2) + msg(0x159, 0x7FFFFFFF, 1) + general(0x165 - 3, 6, 0, 2)
    + msg(0x142, O, 7, 9, near(11), 200, 0) + msg(0x142, O, 2, 0, near(12), 9, 0)
    + msg(0x149, O, 9, near(13), 4, near(3)) + msg(0x148, near(99)) + msg(0x147, O, 0)
    + msg(0x13b, 0xFFFFFFFF, 255) + msg(0x164, 0x7FFFFFFF, 1, 1),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
