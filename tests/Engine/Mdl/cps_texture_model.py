#!/usr/bin/env python3
"""Composite textures painted with numpy, to check what the composite code
drew: component textures copied region by region into composite textures
(plain or dyed through a mask), and emblems painted from a background, a
symbol, a border and a second symbol.

The rules, written from the description of the composite textures:
- A component's texture holds the bounding rectangle of its region list;
  region r (every coordinate halved at detail 1) comes from r minus the
  bounding rectangle's top-left corner and lands at (r.left, r.top).
- Blit flags: 0 replaces; 1 blends colour by the source's alpha, alpha the
  larger of the two; 3 blends colour and keeps the destination's alpha; 4
  copies the source's alpha only; 5 keeps the destination's colour, alpha
  the larger of the two.
- A dyed copy: a work texture is the source with the mask's alpha,
  recoloured; the source is copied with the caller's flags, then the work
  texture blended over it with flags 3.
- An emblem: the background copied and recoloured (team colour, else the
  background colour); a symbol's alpha cut into a copy of the background,
  recoloured (the team colour 0.25 darker, else the symbol colour) and
  blended over; a border and a second symbol (at x = (W / 6 * 4 - 64) /
  divisor) blended into the alpha, recoloured, their alpha unpacked (0..127
  doubled, above 255) and blended over.
Recolouring multiplies (blue, green, red, 1) by the 3 x 4 matrix the case
gives for the five adjustment values. Block-compressed textures hold RGB
565 colours: where the case says so, colours written into them are rounded
to the nearest 565 colour, and colours compare within two 565 steps more
(the block coder may land on a neighbouring step).

Usage: cps_texture_model.py CASE_JSON
Prints "ok N" (N pixels compared) or what differs."""
import copy
import json
import os
import sys

import numpy as np

BORDERS = [
    (0.15, 0.6, 0, 0, 1), (0.15, 1, 0.8, 0.65, 1), (0.15, 1, 0.6, 0.9, 0.4), (0.15, 0.9, 0, 0.9, 0.35),
    (0.15, 1, 3.8, 0.8, 0.5), (0.15, 0.8, 2.2, 0.6, 0.7), (0.15, 0.5, 5, 1, 0.2), (0.15, 1, 0.5, 0.8, 0.7),
    (0.15, 0, 0, 0, 0), (0.3, 0.8, 0, 0, 1), (0.15, 1, 5.8, 0.7, 0.6), (0.3, 1, 0, 0, 1), (0.9, 1, 2.8, 0.9, 1),
]


def expand(v, bits):
    return (v << (8 - bits)) | (v >> (2 * bits - 8))


def nearest(v, bits):
    top = (1 << bits) - 1
    return np.clip(np.rint(v * top / 255.0), 0, top).astype(np.int64)


class Dxt5:
    """A DXT5 level as its blocks: alpha endpoints and indices, colour
    endpoints (RGB 565) and indices, decoded with the format's standard
    interpolation."""

    def __init__(self, raw, width, height):
        b = np.frombuffer(raw, dtype=np.uint8).reshape(height // 4, width // 4, 16).astype(np.int64)
        self.a0, self.a1 = b[..., 0], b[..., 1]
        bits = sum(b[..., 2 + i] << (8 * i) for i in range(6))
        self.ai = np.stack([(bits >> (3 * k)) & 7 for k in range(16)], axis=-1)
        self.c0 = b[..., 8] | (b[..., 9] << 8)
        self.c1 = b[..., 10] | (b[..., 11] << 8)
        idx = sum(b[..., 12 + i] << (8 * i) for i in range(4))
        self.ci = np.stack([(idx >> (2 * k)) & 3 for k in range(16)], axis=-1)
        self.width, self.height = width, height

    @staticmethod
    def bgr(c):
        return np.stack([expand(c & 31, 5), expand((c >> 5) & 63, 6), expand(c >> 11, 5)], axis=-1).astype(np.float64)

    def adjust(self, m):
        for name in ("c0", "c1"):
            c = self.bgr(getattr(self, name))
            bgr1 = np.concatenate([c, np.ones(c.shape[:-1] + (1,))], axis=-1)
            o = np.clip(np.floor(bgr1 @ m.T), 0, 255)
            setattr(self, name, nearest(o[..., 0], 5) | (nearest(o[..., 1], 6) << 5) | (nearest(o[..., 2], 5) << 11))

    def pixels(self):
        c0, c1 = self.bgr(self.c0), self.bgr(self.c1)
        palette = np.stack([c0, c1, (2 * c0 + c1) / 3, (c0 + 2 * c1) / 3], axis=-2)  # by, bx, 4, 3
        colour = np.take_along_axis(palette, self.ci[..., None].repeat(3, axis=-1), axis=-2)  # by, bx, 16, 3
        a0, a1 = self.a0.astype(np.float64), self.a1.astype(np.float64)
        eight = np.stack([a0, a1] + [((7 - k) * a0 + k * a1) / 7 for k in range(1, 7)], axis=-1)
        six = np.stack([a0, a1] + [((5 - k) * a0 + k * a1) / 5 for k in range(1, 5)] +
                       [np.zeros_like(a0), np.full_like(a0, 255)], axis=-1)
        alphas = np.where((self.a0 > self.a1)[..., None], eight, six)
        alpha = np.take_along_axis(alphas, self.ai, axis=-1)
        px = np.concatenate([colour, alpha[..., None]], axis=-1)  # by, bx, 16, 4
        by, bx = px.shape[:2]
        return np.rint(px.reshape(by, bx, 4, 4, 4).transpose(0, 2, 1, 3, 4).reshape(by * 4, bx * 4, 4))


class Texture:
    """Pixels, and the blocks behind them while they are a file's own (a
    recolouring then changes the blocks' endpoints only)."""

    def __init__(self, pixels, blocks=None):
        self.pixels = pixels
        self.blocks = blocks

    def copy(self):
        return Texture(self.pixels.copy(), copy.deepcopy(self.blocks))


class Model:
    def __init__(self, case, base):
        self.case = case
        self.base = base
        self.quantize = case.get("quantize", False)
        self.matrices = [(np.array(m[0], dtype=np.float64), np.array(m[1], dtype=np.float64).reshape(3, 4))
                         for m in case["matrices"]]

    def image(self, entry):
        raw = np.fromfile(os.path.join(self.base, entry["file"]), dtype=np.uint8)
        return raw.reshape(entry["height"], entry["width"], 4).astype(np.float64)

    def texture(self, entry):
        if entry.get("format") == "dxt5":
            raw = open(os.path.join(self.base, entry["file"]), "rb").read()
            blocks = Dxt5(raw, entry["width"], entry["height"])
            return Texture(blocks.pixels(), blocks)
        return Texture(self.image(entry))

    def adjust_texture(self, t, shift):
        if t.blocks is None:
            return Texture(self.adjust(t.pixels, shift))
        out = t.copy()
        out.blocks.adjust(self.matrix(shift))
        colour = out.blocks.pixels()
        out.pixels[..., :3] = colour[..., :3]
        return out

    def q565(self, img):
        if not self.quantize:
            return img
        out = img.copy()
        for ch, bits in ((0, 5), (1, 6), (2, 5)):
            top = (1 << bits) - 1
            v = np.clip(np.rint(img[..., ch] * top / 255.0), 0, top).astype(np.int64)
            out[..., ch] = (v << (8 - bits)) | (v >> (2 * bits - 8))
        return out

    def matrix(self, shift):
        for values, m in self.matrices:
            if np.allclose(values, shift, atol=1e-6):
                return m
        raise KeyError("no matrix for %s" % (shift,))

    def adjust(self, img, shift):
        m = self.matrix(shift)
        bgr1 = np.concatenate([img[..., :3], np.ones(img.shape[:2] + (1,))], axis=2)
        out = img.copy()
        out[..., :3] = np.clip(np.floor(bgr1 @ m.T), 0, 255)
        return self.q565(out)

    def blit(self, dst, x, y, src, rect, flags):
        l, t, r, b = rect
        s = src[t:b, l:r]
        d = dst[y:y + (b - t), x:x + (r - l)]
        a = s[..., 3:4] / 255.0
        if flags == 0:
            d[...] = s
        elif flags in (1, 3):
            colour = s[..., :3] * a + d[..., :3] * (1 - a)
            alpha = np.maximum(s[..., 3], d[..., 3]) if flags == 1 else d[..., 3]
            d[..., :3] = colour
            d[..., 3] = alpha
            d[...] = self.q565(d)
        elif flags == 4:
            d[..., 3] = s[..., 3]
        elif flags == 5:
            d[..., 3] = np.maximum(s[..., 3], d[..., 3])
        else:
            raise ValueError(flags)

    def whole(self, img):
        return (0, 0, img.shape[1], img.shape[0])

    @staticmethod
    def unpack(img):
        out = img.copy()
        a = img[..., 3]
        out[..., 3] = np.where(a < 128, a * 2, 255)
        return out

    # -- regions ---------------------------------------------------------
    def regions(self):
        c = self.case
        shift = c["detail"]
        out = {}
        for entry in c["destinations"]:
            out[entry["texture"]] = self.image(entry)
        for copy in c["copies"]:
            rects = [[v >> shift for v in r] for r in copy["regions"]]
            full = [copy["full_width"], copy["full_height"], 0, 0]
            for r in copy["regions"]:
                full = [min(full[0], r[0]), min(full[1], r[1]), max(full[2], r[2]), max(full[3], r[3])]
            bl, bt = full[0] >> shift, full[1] >> shift
            dst = out[copy["texture"]]
            src = self.image(copy["source"])
            work = None
            if "mask" in copy:
                work = src.copy()
                mask = self.image(copy["mask"])
                work[..., 3] = mask[..., 3]
                work = self.adjust(work, copy["shift"])
            elif "shift" in copy:
                work = self.adjust(src, copy["shift"])
            for r in rects:
                rect = (r[0] - bl, r[1] - bt, r[2] - bl, r[3] - bt)
                if "mask" in copy:
                    self.blit(dst, r[0], r[1], src, rect, copy["flags"])
                    self.blit(dst, r[0], r[1], work, rect, 3)
                else:
                    self.blit(dst, r[0], r[1], src if work is None else work, rect, copy["flags"])
        return [(out[e["texture"]], e) for e in c["actual"]]

    # -- emblems ---------------------------------------------------------
    def emblem(self):
        c = self.case
        images = {int(k): v for k, v in c["images"].items()}
        load = lambda fid: self.texture(images[fid])
        e, team = c["emblem"], c["team"]
        colours = {int(k): v for k, v in c["colours"].items()}
        tables = c["tables"]
        pick = lambda table, i: table[i] if i < len(table) else table[0]
        background_file, border_file = pick(tables["backgrounds"], e[3] if e else 0)
        bg = load(background_file)
        # The background copied whole: the destination holds its blocks.
        d = self.adjust_texture(bg, c["team_shift"] if team else colours[e[0]])
        d = d.pixels
        if e is not None:
            symbol = pick(tables["symbols"], e[4])
            if symbol:
                dup = bg.copy()
                dup.pixels[..., 3] = load(symbol).pixels[..., 3]
                if team:
                    darker = list(c["team_shift"])
                    darker[0] = float(np.float32(darker[0]) - np.float32(0.25))
                    dup = self.adjust_texture(dup, darker)
                else:
                    dup = self.adjust_texture(dup, colours[e[1]])
                self.blit(d, 0, 0, dup.pixels, self.whole(dup.pixels), 3)
            overlays = []
            if 1 <= e[6] <= 13:
                overlays.append((0, border_file, BORDERS[e[6] - 1]))
            symbol2 = pick(tables["symbols2"], e[5])
            if symbol2:
                x = (c["emblem_width"] // 6 * 4 - 64) // (2 if c["detail"] == 1 else 1)
                overlays.append((x, symbol2, colours[e[2]]))
            for x, fid, shift in overlays:
                part = load(fid)
                self.blit(d, x, 0, part.pixels, self.whole(part.pixels), 5)
                part = self.unpack(self.adjust_texture(part, shift).pixels)
                self.blit(d, x, 0, part, self.whole(part), 3)
        return [(d, c["actual"][0])]


def main():
    path = sys.argv[1]
    case = json.load(open(path))
    model = Model(case, os.path.dirname(path))
    results = model.regions() if case["kind"] == "regions" else model.emblem()
    # Within 2 a channel; a block-compressed texture's colours within two
    # steps of RGB 565 besides (each coding of a blended block may land on
    # the neighbouring step).
    tolerance = np.array([18, 10, 18, 2] if model.quantize else [2, 2, 2, 2], dtype=np.float64)
    compared = 0
    for want, entry in results:
        got = model.image(entry)
        excess = np.abs(got - np.rint(want)) - tolerance
        compared += excess.shape[0] * excess.shape[1]
        if excess.max() > 0:
            y, x, ch = np.unravel_index(np.argmax(excess), excess.shape)
            bad = int(np.count_nonzero(excess.max(axis=2) > 0))
            print("%s: %d pixels differ beyond %s; worst at (%d, %d) channel %d: got %s want %s" %
                  (entry["file"], bad, tolerance.tolist(), x, y, ch, got[y, x].tolist(),
                   np.rint(want[y, x]).tolist()))
            return 1
    print("ok %d" % compared)
    return 0


if __name__ == "__main__":
    sys.exit(main())
