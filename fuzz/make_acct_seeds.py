#!/usr/bin/env python3
# Seeds of the account message fuzz target (AcctMsgFuzz.cpp): each code with
# plausible fields, a promotion counting down across clock steps, a batch
# committed, a game end inside a batch, item texts in and past the table,
# and fields past their wire width. Writes fuzz/corpus/AcctMsg/<name>.
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'AcctMsg')
os.makedirs(out, exist_ok=True)


def u(*values):
    return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)


def msg(code, body=b''):
    return bytes([code - 16]) + body


def pad(body, size):
    return body + bytes(size - len(body))


# The target reads every record at its largest size: a group's unused
# repetitions are zeros.
def group(head, values):
    return u(*head) + u(len(values)) + u(*values) + bytes(4 * (64 - len(values)))


GAME_END = b'\xf0'


def text_of(item):
    return b'\xf1' + bytes([item >> 8, item & 0xFF])


def minutes(n):
    return bytes([0xF0 + n])


seeds = {
    'features': msg(16, u(5, 3, 1)) + msg(16, u(2, 1, 1)) + msg(16, u(5, 4, 9)),
    'promotions': msg(21, u(3, 2000, 5000)) + msg(21, u(4, 1200, 8000)) + minutes(15) + msg(22, u(3, 250)) +
    minutes(4) + msg(22, u(3, 9999)) + msg(20, u(3)) + msg(20, u(4)),
    'text': msg(23, pad('Vendral'.encode('utf-16-le'), 244)),
    'unlock_sets': msg(24, u(40, 1, 2, 3, 0)) + msg(17, u(40)) + msg(25, pad(u(3, 1, 0, 5), 36)) +
    msg(29, u(700, 0)) + msg(19, u(700)) + msg(30, pad(u(2, 7, 8), 516)),
    'pvp_items': msg(26, group((5, 0), [11, 12])) + msg(26, group((5, 1), [1, 2, 3])) + text_of(5) +
    msg(18, u(5)) + msg(26, group((400, 0), [9])) + text_of(400) + text_of(0xFFFF),
    'batch': msg(27, group((5,), [50, 51])) + msg(27, group((9,), [])) + msg(27, group((3,), [1])) +
    msg(28) + text_of(3) + text_of(9) + msg(18, u(9)),
    'game_end_in_batch': msg(27, group((20,), [200])) + GAME_END + msg(28) + text_of(20),
    'wide_fields': msg(17, u(0xFFFFFFFF)) + msg(29, u(0x80000000, 0)) + msg(26, group((0x10000, 0), [1])) +
    msg(16, u(0xFFFFFFFF, 0xFFFFFFFF, 0)) + msg(21, u(0x1FF, 0xFFFFFFFF, 0xFFFFFFFF)),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
