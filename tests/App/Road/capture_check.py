#!/usr/bin/env python3
"""Checks a picture of Vd's start-up screen (VD_CAPTURE) with numpy.

Written from the screen's description, not from the program: the corners
show the clear colour (the DXT1 decoding of its block) under the screen's
backdrop (black at alpha 51 of
255, fully risen by the captured frame), the OK button's face at interior
pixels clear of its label equals the DXT1 decoding of the rest colour's
block, and the performance overlay's white frame lies where its layout puts
it.

Prints one line per check, "ok  <what>" or "FAIL <what>", on standard
error; exits 1 when a check failed, 2 on bad arguments.
"""
import argparse
import sys

import numpy as np
from PIL import Image

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr)
    if not ok:
        failures += 1


def contrast(a, b):
    """The contrast ratio of two sRGB colours (relative luminance)."""
    def luminance(c):
        lin = [v / 255 / 12.92 if v <= 10 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in c]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def rgb565(v):
    r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
    return np.array([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], dtype=np.int64)


def dxt1_decode(block):
    """The 4x4 RGBA texels of one DXT1 block (8 bytes)."""
    c0 = block[0] | block[1] << 8
    c1 = block[2] | block[3] << 8
    a, b = rgb565(c0), rgb565(c1)
    if c0 > c1:
        palette = [a, b, (2 * a + b) // 3, (a + 2 * b) // 3]
        alpha = [255] * 4
    else:
        palette = [a, b, (a + b) // 2, np.zeros(3, dtype=np.int64)]
        alpha = [255, 255, 255, 0]
    bits = block[4] | block[5] << 8 | block[6] << 16 | block[7] << 24
    out = np.zeros((4, 4, 4), dtype=np.int64)
    for i in range(16):
        k = (bits >> (2 * i)) & 3
        out[i // 4, i % 4, :3] = palette[k]
        out[i // 4, i % 4, 3] = alpha[k]
    return out


def solid(block, what):
    texels = dxt1_decode(bytes.fromhex(block))
    first = texels[0, 0]
    check(bool((texels == first).all()), what + ": one colour in every texel of the block")
    return first


def main():
    p = argparse.ArgumentParser()
    p.add_argument("png")
    p.add_argument("--size", required=True, help="WIDTHxHEIGHT")
    p.add_argument("--frame", type=int, required=True)
    p.add_argument("--clear-block", required=True, help="the clear colour's DXT1 block, hex")
    p.add_argument("--button-block", required=True, help="the buttons' rest colour's DXT1 block, hex")
    p.add_argument("--button", required=True, help="x,y,width,height of the OK button from the top left")
    p.add_argument("--overlay", type=int, default=1)
    args = p.parse_args()
    width, height = (int(v) for v in args.size.split("x"))

    image = np.asarray(Image.open(args.png).convert("RGBA")).astype(np.int64)
    check(image.shape == (height, width, 4), "picture of %dx%d (%s)" % (width, height, image.shape[1::-1]))
    if image.shape != (height, width, 4):
        return

    # The backdrop: black at alpha 51 over the clear colour.
    clear = solid(args.clear_block, "clear colour")
    shade = np.array([round(c * (255 - 51) / 255) for c in clear[:3]] + [255])
    for y, x in ((0, 0), (0, width - 1), (height - 1, 0), (height - 1, width - 1)):
        ok = bool((abs(image[y, x] - shade) <= 2).all())
        check(ok, "corner (%d, %d) is the clear colour under the backdrop %s: %s" % (
            x, y, tuple(shade), tuple(image[y, x])))

    # The OK button's face: its rest colour, away from the edges and the
    # centred label.
    face = solid(args.button_block, "button")
    bx, by, bw, bh = (float(v) for v in args.button.split(","))
    py = int(by + bh / 2)
    for px in (int(bx) + 6, int(bx + bw) - 7):
        check(bool((image[py, px] == face).all()),
              "button face at (%d, %d) is %s: %s" % (px, py, tuple(face), tuple(image[py, px])))
    check(not (face[:3] == shade[:3]).all(), "the button colour differs from the backdrop")

    if args.overlay:
        # The overlay's legend fits its longest line, "Filtered frame time"
        # (19 cells of 8 pixels, 2 pixels inside on each side), and ends 4
        # pixels inside the right edge: from W - 160 to W - 4. The graph
        # rectangle gives way by the legend's width beyond 120: left 4,
        # right W - 224, height 60% of H centred; white edges. The bottom
        # edge carries the series' points until they get samples, so the top
        # and sides are checked.
        g = height * 60 // 100
        top = (height - g) // 2
        bottom = top + g
        legend_left, legend_right = width - 160, width - 4
        left, right = 4, width - 224
        white = np.array([255, 255, 255, 255])

        def white_run(points, what):
            bad = [(x, y) for x, y in points if not (image[y, x] == white).all()]
            check(not bad, "overlay %s white%s" % (what, "" if not bad else ": %d of %d not, first %s is %s" % (
                len(bad), len(points), bad[0], tuple(image[bad[0][1], bad[0][0]]))))

        # The series' first points (x = 4 + 2j for sample j) may lie on the
        # top edge (long first frames clamp to the maximum); the edge is
        # checked past the points the captured frame can have drawn.
        drawn = left + 2 * (args.frame + 8)
        white_run([(x, top) for x in range(drawn, right)], "top edge y=%d, x %d..%d" % (top, drawn, right))
        # The series start at x = left: their first segments may cross the
        # left edge in a series colour (0xFF60C0FF, 0xFFFFFF00).
        series = [np.array([0x60, 0xC0, 0xFF, 255]), np.array([0xFF, 0xFF, 0x00, 255])]
        edge = [image[y, left] for y in range(top + 1, bottom)]
        whites = sum(1 for p in edge if (p == white).all())
        others = [p for p in edge if not (p == white).all() and not any((p == c).all() for c in series)]
        check(not others and whites >= 0.8 * len(edge),
              "overlay left edge x=%d white (%d of %d; %d in a series colour, %d other)" % (
                  left, whites, len(edge), len(edge) - whites - len(others), len(others)))
        white_run([(right, y) for y in range(top + 1, bottom)], "right edge x=%d" % right)
        white_run([(x, top) for x in range(legend_left + 1, legend_right)], "legend top edge")
        white_run([(legend_right, y) for y in range(top + 1, top + 32)], "legend right edge x=%d" % legend_right)
        white_run([(legend_left, y) for y in range(top + 1, top + 32)], "legend left edge x=%d" % legend_left)
        # Each series' name in its colour, one 16-pixel row each, whole inside
        # the frame, and readable on the clear colour (contrast 4.5 or more).
        names = [("Frame time", 10), ("Filtered frame time", 19)]
        for row, (colour, (name, cells)) in enumerate(zip(series, names)):
            rows = image[top + 16 * row + 1: top + 16 * row + 16, legend_left + 1: legend_right]
            xs = np.argwhere((rows == colour).all(axis=2))[:, 1]
            last = int(xs.max()) + 1 if len(xs) else 0
            check(len(xs) > 0 and last > 8 * (cells - 1),
                  "legend line %r in its colour, ink to %d of %d pixels" % (name, last - 1, 8 * cells))
            ratio = contrast(colour[:3], shade[:3])
            check(ratio >= 4.5, "legend colour %s on the backdrop: contrast %.2f" % (tuple(colour[:3]), ratio))


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
