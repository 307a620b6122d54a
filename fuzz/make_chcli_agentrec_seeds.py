#!/usr/bin/env python3
# Seeds of the agent record fuzz target (ChCliAgentRecFuzz.cpp): every
# handler with plausible fields, staged statistics used by 22 and 28, the
# display flag set and cleared, names repeated for a minion, an agent
# forgotten, far agent ids and slots past 4. Writes
# fuzz/corpus/ChCliAgentRec/<name>.
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'ChCliAgentRec')
os.makedirs(out, exist_ok=True)


def u(*values):
    return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)


def f(value):
    return struct.pack('<f', value)


def near(agent):
    return 0xA5000000 | agent


def forget(a): return bytes([0]) + u(near(a))
def available(a): return bytes([1]) + u(near(a))
def model(a, v): return bytes([2]) + u(near(a), v)
def name(a, text): return bytes([3]) + u(near(a)) + bytes([len(text)]) + u(*[ord(c) for c in text])
def minion(a, key, v): return bytes([4]) + u(near(a), key, v)
def bars(a, x, r): return bytes([5]) + u(near(a)) + f(x) + f(r)
def stat(code, a, second, v): return bytes([6]) + u(code, near(a), second, v)
def fstat(code, a, second, x): return bytes([8]) + u(code, near(a), second) + f(x)
def flags(a, v): return bytes([9]) + u(near(a), v)
def flags2(a, v): return bytes([10]) + u(near(a), v)
def display(v): return bytes([11]) + u(v)


seeds = {
    'records': stat(0, 5, 0, 9) + stat(14, 5, 4, 1) + stat(15, 3, 0, 2) + stat(36, 5, 0, 20) + stat(37, 3, 0, 21)
    + model(7, 3) + name(7, 'Tolvaric'),
    'staging': stat(23, 5, 0, 4) + stat(24, 5, 0, 5) + stat(22, 5, 0, 6) + stat(26, 5, 0, 1) + stat(22, 5, 0, 6)
    + stat(23, 5, 0, 4) + stat(28, 5, 0, 7),
    'display_flag': display(2) + stat(0, 5, 0, 1) + stat(10, 5, 0, 3) + display(0) + fstat(55, 5, 3, 2.0)
    + fstat(55, 5, 3, 2.0) + fstat(16, 5, 3, 1.0),
    'minions': minion(8, 40, 1) + minion(8, 41, 2) + name(8, 'Vendral') + name(8, 'Vendral') + name(8, '')
    + forget(8) + forget(200),
    'available': available(4) + available(4) + available(2) + forget(4) + forget(4),
    'vitals': bars(5, 0.5, 0.1) + stat(41, 5, 0, 300) + fstat(33, 5, 0, 0.5) + flags(5, 0x10) + flags2(5, 3),
    'hostile': stat(14, 5, 5, 1) + stat(15, 5, 0xFFFFFFFF, 1) + bytes([6]) + u(0, 0x100000, 0, 1)
    + bytes([2]) + u(0xFFFFFFFF, 1) + bytes([3]) + u(0x7FFFFFFF) + bytes([3]) + u(65, 66, 67)
    + bars(5, float('nan'), 1e38) + fstat(63, 0, 0, float('inf')),
}
for key, value in seeds.items():
    with open(os.path.join(out, key), 'wb') as fh:
        fh.write(value)
