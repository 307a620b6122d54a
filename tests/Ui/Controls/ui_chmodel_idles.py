#!/usr/bin/env python3
"""A model whose sequences are the character model view's idles, for the
weapon idle rows: one triangle, no textures, and the sequences of the ids
named on the command line (decimal), 0.5 s each, in that order.

Usage: ui_chmodel_idles.py OUT_FILE ID...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
import model  # noqa: E402


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    ids = sorted(int(a) for a in argv[2:])
    m, _ = model.mesh({}, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    seqs = [(0, i, 50000 * n, 50000 * n + 50000, 0, 0, 0, n) for n, i in enumerate(ids)]
    s, _ = model.skeleton({}, extents=[(0, 4.0, 8.0, 0.0)], sequences=seqs)
    out = os.path.dirname(os.path.abspath(argv[1]))
    model.write_model(out, os.path.basename(argv[1]), m, s)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
