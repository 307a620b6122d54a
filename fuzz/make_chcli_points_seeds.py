#!/usr/bin/env python3
# Seeds of the points fuzz target (ChCliPointsFuzz.cpp): point messages with
# the publication held and run, kind 9 gains around the chat classes'
# edges, flag masks, the attribute panel made twice and used without one,
# titles and tracks with far indices and empty texts, server bits past the
# 16-bit numbers and timed notices with the refused flag. Writes
# fuzz/corpus/ChCliPoints/<name>.
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'ChCliPoints')
os.makedirs(out, exist_ok=True)


def u(*values):
    return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)


def near(n):
    return 0xA5000000 | n


def text(s):
    return bytes([len(s)]) + u(*[ord(c) for c in s])


def ea(*v): return bytes([0]) + u(*(list(v) + [0] * (15 - len(v))))
def ef(k, d): return bytes([1]) + u(near(k), d)
RUN = bytes([2])
def f0(v, m): return bytes([3]) + u(v, m)
def single(n, v): return bytes([4]) + u(near(n), v)
def panel(name, *v): return bytes([5]) + text(name) + u(*v)
def rename(name): return bytes([6]) + text(name)
def values(*v): return bytes([7]) + u(*v)
def title(i, words, t1, t2): return bytes([8]) + u(i, *words) + text(t1) + text(t2)
def title_word(i, v): return bytes([9]) + u(i, v)
def track(i, a, b, name): return bytes([10]) + u(i, a, b) + text(name)
def bits(words): return bytes([11]) + u(near(len(words)), *(words + [0] * (16 - len(words))))
def bit(n, a, b): return bytes([12]) + u(n, a, b)
def timed(flags, t, s, a, b): return bytes([20]) + u(flags) + text(t) + u(s, a, b)


seeds = {
    'points': ea(1, 2, 3) + ef(9, 6) + ef(9, 6) + ea(0, 0, 0) + RUN + ef(9, 4) + RUN + ef(1, -3) + RUN,
    'kinds': ef(15, 1) + ef(0xFFFFFFFF, 1) + ef(14, 0xFFFFFFFF) + ef(0, 10) + ef(3, 1) + ef(5, 2) + ef(11, 3) + RUN,
    'flags': f0(5, 4) + f0(0, 0xFFFFFFFF) + single(0, 1) + single(3, 9),
    'panel': rename('Vendral') + values(1, 2, 3, 4, 5, 6) + panel('Tolvaric', 1, 2, 3, 4, 5, 6)
    + panel('Tolvaric', 0, 0, 0, 0, 0, 0) + rename('x' * 31) + values(6, 5, 4, 3, 2, 1),
    'titles': title(near(3), [1, 2, 3, 4, 5, 6, 7, 8], 'One', 'Two') + title(near(1), [0] * 8, 'a', '')
    + title_word(near(1), 4) + title_word(near(3), 0) + title_word(0xFFFFFFFF, 1) + title(0x100000, [0] * 8, '', ''),
    'tracks': track(near(2), 1, 125, 'plain') + track(near(0), 0, 0xFFFFFFFF, '') + track(0xFFFFFFFF, 1, 1, 'x'),
    'bits': bit(0xFFFF, 1, 2) + bits([1, 2, 3]) + bit(0x10000, 0, 0) + bits([]) + bytes([11]) + u(near(39)),
    'notices': timed(0x20, 'Tol', 3, 5, 6) + timed(0x10000000, 'x', 1, 1, 1) + bytes([21]) + u(9)
    + bytes([19]) + u(near(12), near(0), 3) + bytes([19]) + u(near(12), near(5), 0)
    + bytes([15]) + u(near(0)) + bytes([15]) + u(near(3), 1, 2, 3),
}

for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
