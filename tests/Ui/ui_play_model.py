#!/usr/bin/env python3
"""The travel request that playing a character starts, written apart from the
program: generated characters (a map from creation or none, a stored summary
blob encoded here in the version-6 layout, or damaged bytes, the option
"resetmap") and the request the five steps give for each.

One case a line, tab-separated:
  source map resetmap blobhex  ->  kind map keyhex district
where source is "pregame" (map 877) or "created", district is "summary"
when the default district of the summary's map is asked (the program
checks it against its own district rule and region table), else "none".

Map types: a map m is of type 21 when m % 5 == 0 (the test answers the same).
"""
import random
import struct
import sys

MAP_NONE = 877


def map_type(m):
    return 21 if m % 5 == 0 else 2


def encode(summary):
    """Version 6: u16 version, u16 map, u32 tag, u32 appearance, 4 x u32 hall
    key, u32 packed bits, u8 count, 4 reserved bytes, items {u16, u16, u8}."""
    packed = (summary['campaign'] & 0xF) | (summary['level'] & 0x1F) << 4 | (summary['kind'] & 1) << 9 \
        | (summary['secondary'] & 0xF) << 10 | (summary['flag3'] & 1) << 14
    head = struct.pack('<HHII4IIB4x', 6, summary['map'], summary['tag'], summary['appearance'],
                       *summary['hall'], packed, len(summary['items']))
    return head + b''.join(struct.pack('<HHB', *item) for item in summary['items'])


def model(source_map, resetmap, summary):
    """(kind, map, key, district) of the request."""
    if source_map != MAP_NONE:
        kind, target, key, district = 1, source_map, None, 'none'
    elif resetmap:
        kind, target, key, district = 1, 0, None, 'none'
    elif summary is None:
        kind, target, key, district = 1, 0, None, 'none'
    elif any(summary['hall']):
        return 0, MAP_NONE, struct.pack('<4I', *summary['hall']), 'none'
    else:
        kind, target, key, district = 1, summary['map'], None, 'summary'
    # Between maps (877 and above) or a map never travelled to: map 0, and
    # then no district is asked.
    if target >= MAP_NONE or map_type(target) == 21:
        return 1, 0, None, 'none'
    return kind, target, key, district


def main():
    rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 140)
    for _ in range(600):
        source = rng.choice(['pregame', 'pregame', 'created'])
        source_map = MAP_NONE if source == 'pregame' else rng.choice([rng.randrange(0, 877), MAP_NONE])
        resetmap = rng.random() < 0.15
        summary = None
        shape = rng.random()
        if shape < 0.75:
            summary = {
                'map': rng.choice([rng.randrange(0, 877), MAP_NONE, rng.randrange(0, 877)]),
                'tag': rng.getrandbits(32),
                'appearance': rng.getrandbits(32),
                'hall': [rng.getrandbits(32) for _ in range(4)] if rng.random() < 0.2 else [0, 0, 0, 0],
                'campaign': rng.randrange(16), 'level': rng.randrange(32), 'kind': rng.randrange(2),
                'secondary': rng.randrange(16), 'flag3': rng.randrange(2),
                'items': [(rng.getrandbits(16), rng.getrandbits(16), rng.getrandbits(8))
                          for _ in range(rng.randrange(6))],
            }
            blob = encode(summary)
        elif shape < 0.85:
            blob = bytes(rng.getrandbits(8) for _ in range(rng.randrange(2, 30)))  # damaged
            blob = struct.pack('<H', 9) + blob  # a version above 6 never reads
        else:
            blob = b''
        kind, target, key, district = model(source_map, resetmap, summary)
        print('\t'.join([source, str(source_map), str(int(resetmap)), blob.hex() or '-', str(kind), str(target),
                         key.hex() if key else '-', district]))


if __name__ == '__main__':
    main()
