#!/usr/bin/env python3
"""Checks a picture of Vd's log-in screen (VD_CAPTURE) with numpy, and
holds the road's shared picture helpers (check lines, DXT1 decoding).

From the screen's description, not from the program: the frame tree
beside the picture shows the pre-game, the login frame, the login dialog
and its account field, and inside the dialog's rectangle the dialog's art
covers the pre-game scene.

Prints one line per check, "ok  <what>" or "FAIL <what>", on standard
error; exits 1 when a check failed, 2 on bad arguments.
"""
import argparse
import json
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


def tree_rect(tree, proc):
    for f in tree["frames"]:
        if proc in f.get("procs", []) and f.get("shown"):
            return f["rect"]
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("png")
    p.add_argument("--size", required=True, help="WIDTHxHEIGHT")
    p.add_argument("--tree", required=True, help="the frame tree beside the picture (JSON)")
    args = p.parse_args()
    width, height = (int(v) for v in args.size.split("x"))

    image = np.asarray(Image.open(args.png).convert("RGB")).astype(np.int64)
    check(image.shape == (height, width, 3), "picture of %dx%d (%s)" % (width, height, image.shape[1::-1]))
    if image.shape != (height, width, 3):
        return
    with open(args.tree, encoding="utf-8") as f:
        tree = json.load(f)
    # The log-in screen: the login frame over the pre-game scene, its login
    # dialog and the credential control with the account field.
    for proc in ("UiPregame", "ActFrLogin", "ActDlgLogin", "ActCtlLoginAccountField"):
        check(tree_rect(tree, proc) is not None, "the tree shows %s" % proc)
    dialog = tree_rect(tree, "ActDlgLogin")
    if dialog is None:
        return
    # The dialog's art drew over the scene: inside the dialog most pixels
    # differ from the scene's colour at the picture's corner, which the
    # dialog does not cover.
    x, y, w, h = dialog
    scene = image[height - 1, 0] if not (x <= 0 and y + h >= height) else image[0, width - 1]
    inside = image[y + 2:y + h - 2, x + 2:x + w - 2].reshape(-1, 3)
    differing = float((np.abs(inside - scene).max(axis=1) > 2).mean()) if len(inside) else 0.0
    check(differing > 0.5, "the login dialog drew over the scene (%.0f%% of its pixels differ from %s)" % (
        100 * differing, tuple(int(v) for v in scene)))


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
