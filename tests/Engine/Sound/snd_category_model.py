#!/usr/bin/env python3
"""Sound categories and environment presets, modelled for the tests.

  snd_category_model.py ids NAME...        the category id of each name (hex)
  snd_category_model.py files DIR          writes DIR/cat.ini, DIR/solo.ini and
                                           DIR/env.ini (UTF-8 profile files)
  snd_category_model.py blend DIR I:V ...  the listener environment blended
                                           from presets I at volumes V (hundredths
                                           of a decibel): 23 hex words
"""
import math
import struct
import sys

# The value of each lowercase letter in an id.
LETTERS = dict(zip('abcdefghijklmnopqrstuvwxyz',
                   [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 15, 20, 21, 22, 21]))


def category_id(name):
    chars = (name + '\0' * 7)[:7]
    radix = [23 if c in LETTERS else 1 for c in chars]
    value = [LETTERS.get(c, 0) for c in chars]
    n = value[6]
    for i in range(5, -1, -1):
        n = (n * radix[i] + value[i]) & 0xFFFFFFFF
    return (n + 0x30000000) & 0xFFFFFFFF


# (key, element, is integer, default, minimum, maximum)
FIELDS = [
    ('RoomEffect', 0, True, -1000, -10000, 0), ('RoomEffectHF', 0, True, -100, -10000, 0),
    ('RoomEffectLF', 0, True, 0, -10000, 0), ('RoomRolloffFactor', 0, False, 0.0, 0.0, 10.0),
    ('DecayTime', 0, False, 1.49, 0.1, 20.1), ('DecayHFRatio', 0, False, 0.83, 0.1, 2.0),
    ('DecayLFRatio', 0, False, 1.0, 0.1, 2.0), ('Reflections', 0, True, -2602, -10000, 1000),
    ('ReflectionsDelay', 0, False, 0.007, 0.0, 0.3), ('ReflectionsPan', 0, False, 0.0, -1.0, 1.0),
    ('ReflectionsPan', 1, False, 0.0, -1.0, 1.0), ('ReflectionsPan', 2, False, 0.0, -1.0, 1.0),
    ('EchoTime', 0, False, 0.25, 0.075, 0.25), ('EchoDepth', 0, False, 0.0, 0.0, 1.0),
    ('ModulationTime', 0, False, 0.25, 0.04, 4.0), ('ModulationDepth', 0, False, 0.0, 0.0, 1.0),
    ('Reverb', 0, True, 200, -10000, 2000), ('ReverbDelay', 0, False, 0.011, 0.0, 1.0),
    ('ReverbPan', 0, False, 1.0, -1.0, 1.0), ('ReverbPan', 1, False, 0.0, -1.0, 1.0),
    ('ReverbPan', 2, False, 0.0, -1.0, 1.0), ('EnvironmentDiffusion', 0, False, 0.0, 0.0, 1.0),
    ('AirAbsorptionHF', 0, False, -5.0, -100.0, 0.0),
]

# The presets of env.ini, in file order: the keys each section gives.
PRESETS = [
    ('Hall', {'RoomEffect': [-500], 'DecayTime': [3.25], 'Reflections': [-1200], 'ReflectionsPan': [0.5, -0.25, 0.1],
              'Reverb': [900], 'AirAbsorptionHF': [-7.5], 'EchoTime': [0.125]}),
    ('Cave', {'RoomEffect': [0], 'RoomEffectHF': [-3000], 'DecayTime': [12.5], 'DecayHFRatio': [1.75],
              'Reverb': [200], 'ReverbPan': [-0.5, 0.5, 0.0], 'EnvironmentDiffusion': [0.875]}),
    ('Open', {}),
    # Beyond every range: a blend clamps.
    ('Wild', {'RoomEffect': [5000], 'DecayTime': [99.0], 'Reverb': [30000], 'AirAbsorptionHF': [-900.0]}),
]

CATEGORIES = """[abc]
Volume=-300
Effects=-500
MinSounds=2
MaxSounds=6
SoundType=2
3DMode=1

[LOUD]
Volume=-100

[toolongn]
Volume=-1

[ninechars]
Volume=-2

[wide]
MinSounds=4
MaxSounds=8
3DMode=9
"""

SOLO = """[lead]
Solo=1
MinSounds=4
MaxSounds=8

[back]
MinSounds=4
MaxSounds=8

[hush]
Mute=1
"""


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def preset_values(keys):
    out = []
    for key, element, is_int, default, _, _ in FIELDS:
        given = keys.get(key)
        v = given[element] if given and element < len(given) else default
        out.append(int(v) if is_int else f32(v))
    return out


def write_files(folder):
    with open(folder + '/cat.ini', 'w') as f:
        f.write(CATEGORIES)
    with open(folder + '/solo.ini', 'w') as f:
        f.write(SOLO)
    with open(folder + '/env.ini', 'w') as f:
        for name, keys in PRESETS:
            f.write('[%s]\n' % name)
            for key, values in keys.items():
                f.write('%s=%s\n' % (key, ','.join(repr(v) for v in values)))
            f.write('\n')


def blend(sources):
    words = []
    for i, (_, _, is_int, _, lo, hi) in enumerate(FIELDS):
        if not is_int:
            lo, hi = f32(lo), f32(hi)  # the ranges are single floats
        total = lo
        for index, volume in sources:
            w = 10.0 ** (volume / 2000.0)
            share = (preset_values(PRESETS[index][1])[i] - lo) * w
            total += math.trunc(share) if is_int else share
        total = min(max(total, lo), hi)
        if is_int:
            words.append(struct.unpack('<I', struct.pack('<i', int(total)))[0])
        else:
            words.append(struct.unpack('<I', struct.pack('<f', total))[0])
    return words


def main():
    if sys.argv[1] == 'ids':
        print(' '.join('%08x' % category_id(n) for n in sys.argv[2:]))
    elif sys.argv[1] == 'files':
        write_files(sys.argv[2])
    elif sys.argv[1] == 'blend':
        sources = [tuple(int(x) for x in a.split(':')) for a in sys.argv[3:]]
        print(' '.join('%08x' % w for w in blend(sources)))


main()
