#!/usr/bin/env python3
"""Stand-ins of the pre-game scene's models for the scene's tests: a floor
whose link location 36543 marks where characters stand, and a stand marker,
each one triangle. Expanded form.

Usage: ui_pregame_scene.py OUT_DIR X Y Z     (the stand position; writes
OUT_DIR/floor.mdl and OUT_DIR/marker.mdl)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "worldgen"))
import model  # noqa: E402

STAND_LINK = 36543


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    stand = tuple(float(v) for v in argv[2:5])
    geosets = [((3, 3, 3), 3, 0x1, [1], [0], 0, 0)]
    m, _ = model.mesh({}, materials=[(0, 0, 0, 0, 0)], geosets=geosets)
    s, _ = model.skeleton({}, extents=[(0, 4.0, 8.0, 0.0)], links=1, link_ids=[STAND_LINK], link_offsets=[stand], bone_flags=[1 << 8],
                          sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)])
    model.write_model(out, "floor.mdl", m, s)
    s, _ = model.skeleton({}, extents=[(0, 4.0, 8.0, 0.0)], sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)])
    model.write_model(out, "marker.mdl", m, s)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
