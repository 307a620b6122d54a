"""The fallback glow: a quad whose four colour bytes are all b, blended by
its alpha over the scene (b x b / 255 + scene x (1 - b / 255) per colour
channel). Reads the plain scene's pixels and the frame with the glow (ARGB
words, one image a line) and prints "ok N" when every pixel is within 1."""
import sys

import numpy as np


def rgb(line):
    a = np.array([int(x) for x in line.split()], dtype=np.uint64).astype(np.uint32)
    return np.stack([(a >> 16) & 255, (a >> 8) & 255, a & 255], axis=-1).astype(np.float64)


def main():
    b = float(sys.argv[1])
    plain, glow = [rgb(line) for line in open(sys.argv[2])]
    if len(np.unique(plain, axis=0)) < 2:
        print("the scene should hold two colours")
        return 1
    want = np.round(b * b / 255 + plain * (1 - b / 255))
    diff = np.abs(want - glow)
    if diff.max() > 1:
        i = int(np.argmax(diff.max(axis=-1)))
        print("pixel %d: model %s, device %s, scene %s" % (i, want[i], glow[i], plain[i]))
        return 1
    print("ok %d" % len(glow))
    return 0


if __name__ == "__main__":
    sys.exit(main())
