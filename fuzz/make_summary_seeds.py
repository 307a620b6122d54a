#!/usr/bin/env python3
# Seeds of the character summary record fuzz target (MsCliSummaryFuzz.cpp):
# records of every version that the summary tests' python model writes, cut
# and padded ones, too many entries, and versions without an upgrade.
# Writes fuzz/corpus/MsCliSummary/<name>.
import os
import random
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'Client', 'Mission'))
import summary_model as m  # noqa: E402

out = os.path.join(here, 'corpus', 'MsCliSummary')
os.makedirs(out, exist_ok=True)
rng = random.Random(3)


def put(name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)


for version in (3, 4, 5, 6):
    for i in range(2):
        r = m.random_record(rng)
        data = m.write_v3(r) if version == 3 else m.write_v456(r, version)
        put('v%d_%d' % (version, i), data)
        if i == 0:
            put('v%d_cut' % version, data[:-1])
            put('v%d_padded' % version, data + b'\0')
r = m.random_record(rng)
r['entries'] = [(1, 2, 3)] * 6
put('v6_six_entries', m.write_v456(r, 6))
put('v3_six_entries', m.write_v3(r))
put('v2', struct.pack('<H', 2) + b'\0' * 35)
put('v7', struct.pack('<H', 7) + b'\0' * 35)
put('one_byte', b'\x06')
put('empty', b'')
