#!/usr/bin/env python3
# Seeds of the quest log fuzz target (ChCliQuestFuzz.cpp): quests added,
# described, marked, moved, activated, done and removed; done bits set and
# replaced; quest values; damage lines and objectives with reporting
# restarts; the player's choices; and the messages a hostile server might
# send (unknown quests, an add claiming a description, far ids, an
# oversized done set). Writes fuzz/corpus/ChCliQuest/<name>.
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'ChCliQuest')
os.makedirs(out, exist_ok=True)


def u(*values):
    return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)


def f(value):
    return struct.pack('<f', value)


def near(n):
    return 0xA5000000 | n


def text(s):
    return bytes([len(s)]) + u(*[ord(c) for c in s])


def point(x, y, plane):
    return f(x) + f(y) + u(plane)


def add49(q, x, y, plane, m, flags, a, b, c, v):
    return bytes([0]) + u(near(q)) + point(x, y, plane) + u(m, flags) + text(a) + text(b) + text(c) + u(v)


def add50(q, flags, a, v): return bytes([1]) + u(near(q), flags) + text(a) + text('') + text('') + u(v)
def describe(q, a, b): return bytes([2]) + u(near(q)) + text(a) + text(b)
def redescribe(q, b): return bytes([3]) + u(near(q)) + text(b)
def place(step, q, x, y, m): return bytes([step]) + u(near(q)) + point(x, y, 0) + u(m)
def remove(q): return bytes([7]) + u(near(q))
def done(q): return bytes([8]) + u(q)
def assign(words): return bytes([9]) + u(4 * len(words), *words)
def values(a, b, c): return bytes([10]) + u(a, b, c)
def damage(s, v): return bytes([11]) + text(s) + u(v)
def objective(i, flags, s): return bytes([13]) + u(near(i), flags) + text(s)
def objective_done(i): return bytes([14]) + u(near(i))
def objective_text(i, s): return bytes([15]) + u(near(i)) + text(s)


CLEAR_DAMAGE, REPORTING, SET_ACTIVE, CLEAR_ACTIVE, LEAVE = bytes([12]), bytes([16]), 17, bytes([18]), bytes([19])

seeds = {
    'quest_life': add49(7, 1.0, 2.0, 0, 10, 0x100, 'a', 'b', 'c', 3) + add49(3, 5.0, 6.0, 1, 877, 0, 'd', '', '', 0)
    + describe(7, 'Vendral', 'Tolvaric') + redescribe(7, 'later') + place(4, 7, 8.0, 9.0, 11)
    + place(5, 3, 1.0, 1.0, 2) + place(6, 3, 2.0, 2.0, 3) + remove(3) + done(7),
    'quest_choices': add50(4, 0x8, 'x', 1) + add49(9, 3.0, 4.0, 0, 5, 0, '', '', '', 0) + bytes([SET_ACTIVE]) + u(0)
    + bytes([SET_ACTIVE]) + u(1) + CLEAR_ACTIVE + CLEAR_ACTIVE + remove(0xFF) + LEAVE,
    'done_bits': done(70) + assign([5, 0x80000000, 0, 0]) + assign([]) + done(2047) + values(0, 0, 0)
    + values(1, 2, 0xFFFFFFFF),
    'damage_objectives': damage('hit', 12) + damage('', 0xFFFFFFFF) + CLEAR_DAMAGE + damage('again', 1)
    + objective(5, 4, 'five') + objective(5, 1, 'other') + objective(2, 0, 'two') + objective_done(5)
    + objective_done(6) + objective_text(2, 'neu') + objective_text(9, 'x') + REPORTING + REPORTING,
    'hostile': describe(70, 'a', 'b') + redescribe(70, 'a') + place(4, 70, 1.0, 1.0, 1) + place(5, 70, 1.0, 1.0, 1)
    + place(6, 70, 1.0, 1.0, 1) + add50(70, 1, 'a', 1) + done(0xFFFFFFF0) + bytes([9]) + u(65 * 4) + u(*[1] * 65)
    + bytes([9]) + u(7) + add49(0xFFFFFFFF, float('nan'), float('inf'), 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF,
                                'x' * 31, 'y' * 31, 'z' * 31, 0xFFFF) + remove(0xFFFFFFFF),
}
for key, value in seeds.items():
    with open(os.path.join(out, key), 'wb') as fh:
        fh.write(value)
