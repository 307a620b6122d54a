#!/usr/bin/env python3
# Seeds of the game-message stream fuzz target (GameMsgFuzz.cpp): the
# loopback world's opening with frames, the connection ended and the map
# entered again, the hostile server's messages of the findings as raw
# bytes, and one well-formed message of every registered layout (a pick
# each, its fields zero) after the opening. Writes
# fuzz/corpus/GameMsg/<name>.
import os

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'GameMsg')
os.makedirs(out, exist_ok=True)

OPENING = b'\x01'
FRAMES = bytes([0xF3] * 4)
# More picks than the game protocol has layouts: a pick past the count
# wraps round to the first ones.
PICKS = 640


def raw(hexdigits):
    data = bytes.fromhex(hexdigits.replace(' ', ''))
    assert len(data) < 256
    return bytes([0xE2, len(data)]) + data


def write(name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)


write('opening', OPENING + FRAMES)
write('opening_closed', OPENING + FRAMES + b'\xE0' + FRAMES)
write('opening_map_again', OPENING + FRAMES + b'\xE1' + FRAMES)
write('closed_before_anything', b'\x00\xE0' + FRAMES)

# The findings' messages, one second after the spawns.
SECOND = bytes([0xFA] * 10)
findings = {
    'rebound_player': '590002000000630000000000000000000000000000000000',
    'start_nan': '9701a1bb0d00feffffff0e000000000040000000000000000000',
    'announcement_control': '32010100410001000100',
    'transform_undefined': 'af000c00000005000000',
    'own_player_past_keys': '9b010000001028000000020002000000',
    'unknown_code': 'ff7f0000',
    'cinematic_begin': '030100',
}
for name, hexdigits in findings.items():
    write(name, OPENING + SECOND + raw(hexdigits) + FRAMES)
write('cinematic_across_maps', OPENING + FRAMES + raw('030100') + b'\xE1' + raw('0001') + FRAMES)

# One well-formed message of every layout after the opening: a pick is two
# bytes after a step byte below 0xE0, and the fields read zeros past the
# input's end.
for pick in range(PICKS):
    write('layout_%03d' % pick, OPENING + FRAMES + b'\x00' + bytes([pick & 0xFF, pick >> 8]))
