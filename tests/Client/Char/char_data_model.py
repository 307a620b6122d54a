#!/usr/bin/env python3
"""A model of the character rules, written from their description: the
appearance word as struct-packed bit fields, the experience curve with the
level found by search over the thresholds (not by the square-root estimate
the client uses), and the rank and cost tables. Writes one vector a line to
the file named by the first argument:

  enc FIELD VALUE WORD      dec FIELD WORD VALUE
  xp LEVEL XP               lvl XP LEVEL START END
  rank RANK VALUE NEXT      cost INDEX VALUE
"""
import bisect
import random
import struct
import sys

FIELDS = [(0, 15, 5), (1, 10, 5), (2, 24, 6), (3, 20, 4), (4, 30, 2), (5, 1, 4), (6, 0, 1), (7, 5, 5)]
RANKS = [0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20]
COSTS = [50, 60, 70, 80, 90, 100, 125, 150, 175, 200, 250, 300, 350, 400, 475, 550, 625, 700, 800, 900, 1000]
U32 = 0xFFFFFFFF


def encode(field, value):
    _, shift, width = FIELDS[field]
    word = (value & ((1 << width) - 1)) << shift
    # The word as the wire carries it: four little-endian bytes.
    return struct.unpack("<I", struct.pack("<I", word))[0]


def decode(field, word):
    _, shift, width = FIELDS[field]
    return (struct.unpack("<I", struct.pack("<I", word))[0] >> shift) & ((1 << width) - 1)


def xp_for_level(level):
    return (300 * level + 1700) * level if level < 22 else 15000 * level - 147400


# Every threshold an unsigned 32-bit experience can reach, and one past.
THRESHOLDS = []
level = 0
while True:
    THRESHOLDS.append(xp_for_level(level))
    if THRESHOLDS[-1] > U32:
        break
    level += 1


def level_from_xp(xp):
    return bisect.bisect_right(THRESHOLDS, xp) - 1


def main():
    rng = random.Random(20261216)
    out = []
    for field, _, width in FIELDS:
        for value in [0, 1, (1 << width) - 1, 1 << width, 0x3F, 0xFFFFFFFF] + [rng.getrandbits(32) for _ in range(8)]:
            out.append(f"enc {field} {value} {encode(field, value)}")
        for word in [0, U32, 0xADAAA7DB] + [rng.getrandbits(32) for _ in range(8)]:
            out.append(f"dec {field} {word} {decode(field, word)}")
    for level in list(range(0, 60)) + [1000, 100000, 286339, 286340]:
        out.append(f"xp {level} {xp_for_level(level)}")
    xps = {0, 2500, U32, U32 - 1}
    for level in range(0, 60):
        t = xp_for_level(level)
        xps.update({t, t + 1, max(t - 1, 0)})
    xps.update(rng.getrandbits(32) for _ in range(300))
    xps.update(rng.randrange(0, 400000) for _ in range(300))
    for xp in sorted(xps):
        lv = level_from_xp(xp)
        end = min(xp_for_level(lv + 1), U32)
        out.append(f"lvl {xp} {lv} {xp_for_level(lv)} {end}")
    for rank in range(13):
        nxt = RANKS[rank + 1] if rank < 12 else -1
        out.append(f"rank {rank} {RANKS[rank]} {nxt}")
    for index in list(range(25)) + [U32]:
        out.append(f"cost {index} {COSTS[min(index, 20)]}")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
