#!/usr/bin/env python3
"""A fighter model for the action queue tests: sequences for a few actions in
stance u (letter index 19), the attack's impact event (kind 1) at 0.4 s.

Usage: av_fighter_model.py OUTDIR   (writes OUTDIR/fighter.mdl)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "worldgen"))
import model  # noqa: E402


def seq_id(name):
    return (name * 23 + 19 - 0x20000000) & 0xFFFFFFFF


# (action name, length in seconds, impact time or None)
NAMES = [
    (0x337c96c1, 1.0, 0.4),   # attack 41
    (0x33e46f23, 2.0, None),  # idle 2
    (0x3712868a, 0.5, None),  # combat idle 3 and wind-up 35
    (0x37128598, 1.0, None),  # combat idle 7
    (0x338019b5, 0.3, None),  # flinch 53
    (0x365be353, 1.0, None),  # walk 17
    (0x3001eff5, 0.6, None),  # knocked down 56
    (0x33d7112b, 0.9, None),  # getting up 58
]


def main(argv):
    out = argv[1]
    # The table is sorted by id; on the timeline the attack comes first, so
    # that its marker's time is also its time within the sequence.
    starts, at = {}, 0
    for n, length, impact in NAMES:
        starts[seq_id(n)] = at
        at += int(round(length * 100000)) + 1000
    rows = sorted((seq_id(n), length, impact) for n, length, impact in NAMES)
    sequences, markers = [], []
    for i, (sid, length, impact) in enumerate(rows):
        start = starts[sid]
        first = len(markers)
        if impact is not None:
            markers.append((start + int(round(impact * 100000)), 1))
        end = start + int(round(length * 100000))
        sequences.append((0, sid, start, end, first, len(markers), 0, i))
    d_mesh, d_skel = {}, {}
    m, _ = model.mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    s, _ = model.skeleton(d_skel, extents=[(0, 4.0, 8.0, 0.0)], markers=markers, sequences=sequences)
    model.write_model(out, "fighter.mdl", m, s)


if __name__ == "__main__":
    main(sys.argv)
