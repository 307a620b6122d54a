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
to the nearest 565 colour, and colours compare within one 565 step more
(the block coder may land on the neighbouring step).

Usage: cps_texture_model.py CASE_JSON
Prints "ok N" (N pixels compared) or what differs."""
import json
import os
import sys

import numpy as np

BORDERS = [
    (0.15, 0.6, 0, 0, 1), (0.15, 1, 0.8, 0.65, 1), (0.15, 1, 0.6, 0.9, 0.4), (0.15, 0.9, 0, 0.9, 0.35),
    (0.15, 1, 3.8, 0.8, 0.5), (0.15, 0.8, 2.2, 0.6, 0.7), (0.15, 0.5, 5, 1, 0.2), (0.15, 1, 0.5, 0.8, 0.7),
    (0.15, 0, 0, 0, 0), (0.3, 0.8, 0, 0, 1), (0.15, 1, 5.8, 0.7, 0.6), (0.3, 1, 0, 0, 1), (0.9, 1, 2.8, 0.9, 1),
]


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
        load = lambda fid: self.image(images[fid])
        e, team = c["emblem"], c["team"]
        colours = {int(k): v for k, v in c["colours"].items()}
        tables = c["tables"]
        pick = lambda table, i: table[i] if i < len(table) else table[0]
        background_file, border_file = pick(tables["backgrounds"], e[3] if e else 0)
        bg = load(background_file)
        d = self.image(c["destination"])
        self.blit(d, 0, 0, bg, self.whole(bg), 0)
        d = self.adjust(d, c["team_shift"] if team else colours[e[0]])
        if e is not None:
            symbol = pick(tables["symbols"], e[4])
            if symbol:
                dup = bg.copy()
                sym = load(symbol)
                self.blit(dup, 0, 0, sym, self.whole(sym), 4)
                if team:
                    darker = list(c["team_shift"])
                    darker[0] = np.float32(darker[0]) - np.float32(0.25)
                    dup = self.adjust(dup, darker)
                else:
                    dup = self.adjust(dup, colours[e[1]])
                self.blit(d, 0, 0, dup, self.whole(dup), 3)
            overlays = []
            if 1 <= e[6] <= 13:
                overlays.append((0, border_file, BORDERS[e[6] - 1]))
            symbol2 = pick(tables["symbols2"], e[5])
            if symbol2:
                x = (c["emblem_width"] // 6 * 4 - 64) // (2 if c["detail"] == 1 else 1)
                overlays.append((x, symbol2, colours[e[2]]))
            for x, fid, shift in overlays:
                part = load(fid)
                self.blit(d, x, 0, part, self.whole(part), 5)
                part = self.unpack(self.adjust(part, shift))
                self.blit(d, x, 0, part, self.whole(part), 3)
        return [(d, c["actual"][0])]


def main():
    path = sys.argv[1]
    case = json.load(open(path))
    model = Model(case, os.path.dirname(path))
    results = model.regions() if case["kind"] == "regions" else model.emblem()
    # Within 2 a channel; a block-compressed texture's colours within one
    # step of RGB 565 besides.
    tolerance = np.array([8, 4, 8, 2] if model.quantize else [2, 2, 2, 2], dtype=np.float64)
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
