#!/usr/bin/env python3
"""Checks a picture of Vd's start-up scene (VD_CAPTURE) with numpy.

Written from the scene's description, not from the program: the clear
colour in the corners, the quad's interior equal to the DXT1 decoding of
its colour block, the box's centre pixel equal (within 2 per channel) to
the decoded texel modulated by one white directional light at the captured
frame, the performance overlay's white frame where its layout puts it, and
the text line's ink inside its measured rectangle with the rest of its band
left at the clear colour.

Prints one line per check, "ok  <what>" or "FAIL <what>", on standard
error; exits 1 when a check failed, 2 on bad arguments.
"""
import argparse
import math
import sys

import numpy as np
from PIL import Image

CLEAR = (0x20, 0x30, 0x40, 0xFF)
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


def light_direction(frame):
    # The scene's light turns about the vertical axis, 3 degrees a frame,
    # shining down at a slant: (cos a, -0.6, sin a), normalised.
    a = math.radians(3.0 * frame)
    d = np.array([math.cos(a), -0.6, math.sin(a)])
    return d / np.linalg.norm(d)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("png")
    p.add_argument("--size", required=True, help="WIDTHxHEIGHT")
    p.add_argument("--frame", type=int, required=True)
    p.add_argument("--quad-block", required=True, help="the quad colour's DXT1 block, hex")
    p.add_argument("--box-block", required=True, help="the box colour's DXT1 block, hex")
    p.add_argument("--text", required=True, help="x,y,width,height of the measured line")
    p.add_argument("--overlay", type=int, default=1)
    args = p.parse_args()
    width, height = (int(v) for v in args.size.split("x"))

    image = np.asarray(Image.open(args.png).convert("RGBA")).astype(np.int64)
    check(image.shape == (height, width, 4), "picture of %dx%d (%s)" % (width, height, image.shape[1::-1]))
    if image.shape != (height, width, 4):
        return

    for y, x in ((0, 0), (0, width - 1), (height - 1, 0), (height - 1, width - 1)):
        check(tuple(image[y, x]) == CLEAR, "corner (%d, %d) is 0xFF203040: %s" % (x, y, tuple(image[y, x])))

    # The quad covers x 1/8..3/8 and y 5/8..7/8 of the picture; its inside,
    # away from the edges, is exactly the decoded colour.
    quad = solid(args.quad_block, "quad")
    x0, x1 = width // 8 + 2, 3 * width // 8 - 2
    y0, y1 = 5 * height // 8 + 2, 7 * height // 8 - 2
    inside = image[y0:y1, x0:x1]
    mismatch = (inside != quad).any(axis=2)
    if args.overlay:
        # The overlay is drawn over the scene: its grey grid lines and the
        # bottom edge with the series' unsampled points cross the quad.
        g = height * 60 // 100
        top = (height - g) // 2
        for y in [top + k * g // 10 for k in range(1, 10)] + [top + g - 1, top + g, top + g + 1]:
            if y0 <= y < y1:
                mismatch[y - y0, :] = False
    wrong = np.argwhere(mismatch)
    check(len(wrong) == 0,
          "quad interior (%d..%d, %d..%d) exactly %s: %d pixels differ%s" % (
              x0, x1, y0, y1, tuple(quad), len(wrong),
              "" if len(wrong) == 0 else ", first %s at (%d, %d)" % (
                  tuple(inside[tuple(wrong[0])]), wrong[0][1] + x0, wrong[0][0] + y0)))

    # The centre pixel shows the middle of the box's face towards the
    # camera (normal -z): texel x (ambient 0 + white diffuse x max(0, n.l)).
    texel = solid(args.box_block, "box")
    n = np.array([0.0, 0.0, -1.0])
    lit = max(0.0, float(np.dot(n, -light_direction(args.frame))))
    expected = np.array([int(c * lit + 0.5) for c in texel[:3]] + [255])
    # The overlay's middle grid line runs through the centre row (H / 2);
    # the pixel three rows below it is the centre's stand-in.
    centre = image[height // 2 + 3, width // 2]
    check(bool((abs(centre - expected) <= 2).all()),
          "box centre %s within 2 of %s (texel %s, n.l %.4f at frame %d)" % (
              tuple(centre), tuple(expected), tuple(texel[:3]), lit, args.frame))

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
            ratio = contrast(colour[:3], CLEAR[:3])
            check(ratio >= 4.5, "legend colour %s on the clear colour: contrast %.2f" % (tuple(colour[:3]), ratio))

    # The text line: its ink lies inside the measured rectangle (one pixel
    # of slack on every side); the rest of the band, the rows from the top
    # of the picture to below the line, keeps the clear colour.
    tx, ty, tw, th = (float(v) for v in args.text.split(","))
    band = image[: int(ty + th) + 8]
    ink = np.argwhere((band != np.array(CLEAR)).any(axis=2))
    check(len(ink) > 0, "the text line has ink")
    if len(ink):
        ys, xs = ink[:, 0], ink[:, 1]
        inside = (xs >= math.floor(tx) - 1) & (xs <= math.ceil(tx + tw) + 1) & (ys >= math.floor(ty) - 1) & (
            ys <= math.ceil(ty + th) + 1)
        check(bool(inside.all()),
              "ink within (%.0f, %.0f) %.2f x %.2f: ink spans x %d..%d, y %d..%d; %d pixels outside" % (
                  tx, ty, tw, th, xs.min(), xs.max(), ys.min(), ys.max(), int((~inside).sum())))
        bright = (band[ys, xs, :3].min(axis=1) >= 200).sum()
        check(bright > 0, "the ink is white (%d pixels of 200 and above)" % bright)


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
