"""Writes an effect file whose key 9 adds one stage (file operation 1, the
graphics core's additive operation 3) of the colour table's colour, and
prints the numpy composite of a target cleared to CLEAR, a replacing stage
of the dark built-in texture (0, 0, 48) and that added stage, as RRGGBB."""
import sys

import numpy as np

sys.path.insert(0, sys.argv[1])
import qmet  # noqa: E402

CLEAR = np.array([0x20, 0x30, 0x40], dtype=np.float64) / 255.0
BASE = np.array([48, 0, 0], dtype=np.float64) / 255.0
GLOW = 0xFF306090


def main(world, out):
    with open(out, "wb") as f:
        f.write(qmet.qmet([{"key": 9, "stages": [(1, 0, 0, 0, 0)]}], colours=[GLOW]))
    glow = np.array([(GLOW >> 16) & 0xFF, (GLOW >> 8) & 0xFF, GLOW & 0xFF], dtype=np.float64) / 255.0
    frame = CLEAR.copy()
    frame = BASE * 1.0 + frame * 0.0          # operation 0: replace
    frame = np.clip(glow + frame, 0.0, 1.0)   # operation 3: add
    r, g, b = (int(v) for v in np.rint(frame * 255.0))
    print("%02X%02X%02X" % (r, g, b))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
