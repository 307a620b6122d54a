#!/usr/bin/env python3
"""A model of the character summary record, written from its description:
writers of versions 3 to 6 with python's struct, and the 28 summary words a
reader must give for each record (the upgrade steps applied by hand).

Usage: summary_model.py SEED COUNT
Prints COUNT records of each version 3..6, one a line:
  VERSION HEXBYTES UPGRADED WORD0 .. WORD27
"""
import random
import struct
import sys


def write_v3(r):
    head = struct.pack('<HHIIIIIIIB', 3, r['half'], r['f'], r['a'], r['dropped'], *r['values'], len(r['entries']))
    body = b''.join(struct.pack('<HH', e[0], e[1]) for e in r['entries'])
    out = head + body
    return out + b'\0' * max(0, 37 - len(out))


def write_v456(r, version):
    head = struct.pack('<HHII4IIB4s', version, r['half'], r['f'], r['a'], *r['values'], r['flags'],
                       len(r['entries']), b'\0\0\0\0')
    if version == 6:
        body = b''.join(struct.pack('<HHB', *e) for e in r['entries'])
    else:
        body = b''.join(struct.pack('<HH', e[0], e[1]) for e in r['entries'])
    return head + body


def expected(r, version):
    """The summary words after upgrading to version 6."""
    flags = r['flags']
    entries = [list(e) for e in r['entries']]
    if version == 3:
        group = (r['a'] >> 20) & 0xF
        flags = 2 if group in (7, 8) else 1
    if version <= 4:
        flags = (flags & 0x3FFF) | 0x4000
    if version <= 5:
        flags &= 0x7FFF
        for e in entries:
            e[2] = 0
    w = [0] * 28
    w[0] = r['a']
    w[1] = flags & 0xF
    w[2:6] = r['values']
    w[6] = len(entries)
    for i, e in enumerate(entries):
        w[7 + i], w[12 + i], w[17 + i] = e
    w[22] = (flags >> 4) & 0x1F
    w[23] = r['half']
    w[24] = r['f']
    w[25] = (flags >> 9) & 1
    w[26] = (flags >> 10) & 0xF
    w[27] = (flags >> 14) & 1
    return w


def random_record(rng):
    return {
        'half': rng.getrandbits(16),
        'f': rng.getrandbits(32),
        'a': rng.choice([rng.getrandbits(32), 0x00700000, 0x00800000 | rng.getrandbits(20), 0x00900000]),
        'dropped': rng.getrandbits(32),
        'values': [rng.getrandbits(32) for _ in range(4)],
        'flags': rng.getrandbits(32),
        'entries': [(rng.getrandbits(16), rng.getrandbits(16), rng.getrandbits(8)) for _ in range(rng.randint(0, 5))],
    }


def main():
    rng = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    for version in (3, 4, 5, 6):
        for _ in range(count):
            r = random_record(rng)
            data = write_v3(r) if version == 3 else write_v456(r, version)
            words = expected(r, version)
            print(version, data.hex(), 1 if version == 3 else 0, ' '.join(str(x) for x in words))


if __name__ == '__main__':
    main()
