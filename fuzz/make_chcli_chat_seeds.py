#!/usr/bin/env python3
# Seeds of the chat and dialogue fuzz target (ChCliChatFuzz.cpp): chat lines
# as encoded strings in fragments with player-number parameters, released by
# each of 0x5e-0x61 (the own player, the ignored one, a number past the
# table), plain and cut lines, speech, screen texts, offer lists shown by
# every posting step, dialogue steps after 0xc5, counts past a message's
# room, hero offers. Writes fuzz/corpus/ChCliChat/<name>.
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'ChCliChat')
os.makedirs(out, exist_ok=True)


def u(*values):
    return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)


def near(n):
    return 0xA5000000 | n


def text(chars, room):
    chars = list(chars)[:room - 1]
    return bytes([len(chars)]) + b''.join(struct.pack('<H', c) for c in chars)


def plain(s, room=122):
    return text([ord(c) for c in s], room)


def entries(*values):
    return bytes([len(values)]) + u(*values)


# Encoded strings (docs/formats/textstring.md): a value word is 0x100 + digit
# with 0x8000 on every digit but the last; parameter codes 13..15 carry
# player numbers.
LINE = [0x0105, 0x0101, 0x0102, 0x010D, 0x0103]          # id 5, number 2, player 3
LINE_REFS = [0x0105, 0x010D, 0x0105, 0x010E, 0x0100 + 40, 0x010F, 0x8102, 0x1470]
LINE_NESTED = [0x0105, 0x010A, 0x0106, 0x010D, 0x0104, 0x0001]


def fragment(words): return bytes([0]) + text(words, 122)
def release5e(n, channel): return bytes([1]) + u(n, channel)
def release5f(v, channel, short): return bytes([2]) + u(v, channel) + plain(short, 8)
def release60(channel, name, short): return bytes([3]) + u(channel) + plain(name, 32) + plain(short, 6)
def release61(n, channel): return bytes([4]) + u(n, channel)
def speech(s): return bytes([5]) + plain(s)
def speaker(a): return bytes([6]) + u(near(a))
def screen(a, b, byte, v): return bytes([7]) + plain(a, 8) + plain(b, 128) + u(byte, v)
def agent_text(a, s): return bytes([8]) + u(near(a)) + plain(s)
def named(v, name, byte, s): return bytes([9]) + u(v) + plain(name, 32) + u(byte) + plain(s)
def list_a(*v): return bytes([10]) + entries(*v)
def list_b(*v): return bytes([11]) + entries(*v)
def select(s, *v): return bytes([12, s]) + entries(*v)
def show85(b): return bytes([13]) + u(b)
def show86(b): return bytes([14]) + u(b)
def showe2(b): return bytes([15]) + u(b)
def showd5(): return bytes([16])
def values(a, b): return bytes([17]) + u(a, b)
def agent(a): return bytes([18]) + u(near(a))
def step(k, v): return bytes([19, k]) + u(v)
def step_text(k, s): return bytes([20, k]) + plain(s)
def step_list(k, v, *e): return bytes([21, k]) + u(v) + entries(*e)
def pairs(k): return bytes([25, k])
def kinds(k, v, b, c): return bytes([26, k]) + u(v) + bytes([b, c])
def heroes(lead, n): return bytes([28, lead, n]) + bytes(range(30)) * n


seeds = {
    'line_in_fragments': fragment(LINE[:2]) + fragment(LINE[2:]) + release5e(0, 1)
    + fragment(LINE_REFS) + release61(near(5), 2) + fragment(LINE_NESTED) + release5f(9, 3, 'ab'),
    'ignored': fragment(LINE) + release5e(near(3), 1) + fragment(LINE) + release60(1, 'Vendral', 'x')
    + fragment(LINE) + release60(1, 'Tolvaric', 'y') + fragment(LINE) + release61(near(3), 1),
    'suffix': fragment(LINE) + release5e(near(4), 1) + fragment(LINE) + release5e(near(5), 1)
    + fragment(LINE) + release5e(near(200), 1) + fragment(LINE) + release5e(0xFFFF, 1),
    'invalid': bytes([0]) + plain('hello') + release5e(0, 1) + release61(0, 0) + fragment(LINE + [0x41])
    + release60(0, '', '') + fragment([0x8105]) + release5f(0, 0, ''),
    'speech_screen': speech('Good ') + speech('day') + speaker(5) + speaker(6) + screen('', 'shown', 3, 9)
    + screen('top', '', 4, 8) + agent_text(7, 'hail') + named(12, 'Vendral', 5, 'text'),
    'offers': list_a(5, 6) + list_b(9) + showe2(7) + list_a(1, 2) + list_b(3, 4) + show86(1)
    + list_a(1, 2) + list_b(3) + show86(2) + select(2, 1, 2) + select(0, 3) + showd5() + list_a(4) + show85(2)
    + values(1, 2),
    'dialogue': agent(40) + step(3, 9) + step(4, 10) + list_a(0x80000007, 3) + pairs(10) + list_a(1) + pairs(11)
    + kinds(11, 1, 2, 3) + kinds(12, 1, 2, 3) + kinds(13, 4, 5, 6) + step_text(5, 'hi') + list_a(8, 9, 10)
    + step_text(5, 'hi') + step_list(3, 11, 4) + bytes([22, 1]) + u(2, 3) + bytes([23, 4, 5])
    + list_a(6, 7) + bytes([24, 2]) + u(99) + bytes([27, 0, 1]) + u(2, 0) + bytes([27, 3, 6]) + u(7, 8)
    + plain('ok', 128),
    'hostile': list_a(*range(17)) + list_b(*range(19)) + step_list(1, 2, *range(18)) + heroes(3, 33)
    + heroes(3, 2) + bytes([6]) + u(0xFFFFFFFF) + bytes([29]) + u(near(3)) + plain('Tolvaric', 32)
    + fragment(LINE) + release61(near(3), 1),
}
for key, value in seeds.items():
    with open(os.path.join(out, key), 'wb') as fh:
        fh.write(value)
