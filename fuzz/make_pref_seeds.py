#!/usr/bin/env python3
"""Writes the seed corpus of the preference blob reader (fuzz/corpus/PrefBlob):
the older-version vectors of the preference tests and a few current blobs,
each behind one byte that selects the storage (0 account, 1 character).

Usage: make_pref_seeds.py   (from the repository root)
"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'App'))
import make_pref_blob_vectors as vectors  # noqa: E402

out = os.path.join(here, 'corpus', 'PrefBlob')
os.makedirs(out, exist_ok=True)
seeds = [(name, storage, data) for name, storage, data in vectors.build()]
# Current versions: every record kind, a skipped tag and a cut 'v' stream.
rec = lambda tag, payload: tag + struct.pack('<H', len(payload)) + payload
flags = bytes([16]) + bytes([0xFF] * 16) + bytes([0x0F] * 16)
keys = struct.pack('<HHHHH', 2, 5, 77, 116, 9)
strings = bytes([4]) + 'Vd!'.encode('utf-16-le') + b'\0\0'
enums = bytes([8, 0, 0, 0, 0x0E, 0x0F, 0, 0, 0]) + bytes([0xA5, 0x5A, 0x33, 0xC3, 0x0F])
windows = bytes([16]) + bytes([0xFF] * 16) + bytes([0x61, 5, 10, 6, 20] * 4)
seeds.append(('account8', 0, struct.pack('<H', 8) + rec(b'f', flags) + rec(b'K', keys) + rec(b's', strings)
              + rec(b'x', b'abc') + rec(b'v', enums) + rec(b'w', windows)))
seeds.append(('account8cut', 0, struct.pack('<H', 8) + rec(b'v', enums)[:-3]))
seeds.append(('character5', 1, struct.pack('<H', 5) + rec(b'f', bytes([8]) + bytes([0xFF] * 16))
              + rec(b'w', bytes([4, 0, 0, 0, 0x40]) + bytes([0x01, 0, 1, 2, 3, 4, 5]))))
for name, storage, data in seeds:
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([storage]) + data)
