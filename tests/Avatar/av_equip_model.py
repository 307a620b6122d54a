#!/usr/bin/env python3
"""A character model for the equipment tests: link locations of the two
hands, the ground and the default (not the body's 0x2ae38f), the idle in
stance u and the second special idle, and an effect model.

Usage: av_equip_model.py OUTDIR   (writes OUTDIR/wearer.mdl, OUTDIR/glint.mdl)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "worldgen"))
import model  # noqa: E402

LINKS = [0x5f19ea9b, 0x932b878, 0x9a20, 0x8ebf]
IDLE_U = (0x33e46f23 * 23 + 19 - 0x20000000) & 0xFFFFFFFF
SPECIAL_IDLE_2 = 0xd5aa4667


def main(argv):
    out = argv[1]
    ids = sorted([IDLE_U, SPECIAL_IDLE_2])
    sequences = [(0, sid, i * 200000, i * 200000 + 100000, 0, 0, 0, i) for i, sid in enumerate(ids)]
    d_mesh, d_skel = {}, {}
    m, _ = model.mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    s, _ = model.skeleton(d_skel, extents=[(0, 4.0, 8.0, 0.0)], sequences=sequences, links=len(LINKS),
                          link_ids=LINKS)
    model.write_model(out, "wearer.mdl", m, s)
    d_mesh, d_skel = {}, {}
    m, _ = model.mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    s, _ = model.skeleton(d_skel, extents=[(0, 1.0, 1.0, 0.0)], attach_location=0x2ae38f)
    model.write_model(out, "glint.mdl", m, s)


if __name__ == "__main__":
    main(sys.argv)
