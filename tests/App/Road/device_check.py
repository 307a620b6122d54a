#!/usr/bin/env python3
"""Compares the road's scenes drawn on the two graphics devices.

usage: device_check.py NAME SOFT_PNG GL_PNG [NAME SOFT_PNG GL_PNG]...

Each scene's software device picture against its OpenGL device picture:
at least 99 % of the pixels within 8 levels on every channel (the rest are
the two rasterisers' edge and filtering rules), and a picture of at least
16 colours, so that two empty pictures do not agree trivially. Prints each
scene's figures and one line per check, "ok   <what>" or "FAIL <what>", on
standard error; exits 1 when a check failed, 2 on bad arguments.
"""
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_check  # noqa: E402  (its check lines and their count)

check = capture_check.check

LEVELS = 8
SHARE = 0.99
MIN_COLOURS = 16


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int16)


def compare(name, soft_path, gl_path):
    soft, gl = load(soft_path), load(gl_path)
    same = soft.shape == gl.shape
    check(same, "%s: both pictures are %s (software %s)" % (name, gl.shape, soft.shape))
    if not same:
        return
    colours = len(np.unique(soft.reshape(-1, 3).astype(np.int32) @ np.array([65536, 256, 1])))
    check(colours >= MIN_COLOURS, "%s: the software device drew %d colours (at least %d)" % (name, colours, MIN_COLOURS))
    worst = np.abs(soft - gl).max(axis=2)
    total = worst.size
    within = int((worst <= LEVELS).sum())
    share = within / total
    over = total - within
    print("%s: %.3f %% of %d pixels within %d levels a channel; %d over, %d differ at all, the largest by %d"
          % (name, share * 100.0, total, LEVELS, over, int((worst > 0).sum()), int(worst.max())), file=sys.stderr)
    check(share >= SHARE, "%s: the devices agree on %.3f %% of the pixels within %d levels (at least %.0f %%)"
          % (name, share * 100.0, LEVELS, SHARE * 100.0))
    if over:
        ys, xs = np.nonzero(worst > LEVELS)
        print("%s: pixels over %d levels lie in x %d..%d, y %d..%d" % (name, LEVELS, xs.min(), xs.max(), ys.min(),
                                                                       ys.max()), file=sys.stderr)


def main(args):
    if not args or len(args) % 3:
        print(__doc__, file=sys.stderr)
        return 2
    for i in range(0, len(args), 3):
        compare(*args[i:i + 3])
    return 1 if capture_check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
