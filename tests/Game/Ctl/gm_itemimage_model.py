#!/usr/bin/env python3
"""The item image's ten slot quads and its grid cells, written from the
control's description alone.

Lines:
  slot <i> <x y u v> x4           the slot's vertices in order
  cell <grid> <n> <u> <v>         a cell's corner; grid background (52 x 64
                                  on 128 x 128, inset), hotkey (24 x 24 on
                                  128 x 128, inset) or digit (20 x 20 on
                                  128 x 64, plain)
"""

CELL = (51 / 128, 63 / 128)
SLOTS = [
    ((0, 0, 0.734375, 1), (0, 0) + CELL),
    ((0.34375, -0.03125, 0.84375, 0.46875), (0, 0, 0.1875, 0.1875)),
    ((0, 0, 0.8125, 1), (0, 0, 0.8125, 1)),
    ((0, 0, 0.734375, 1), (0, 0) + CELL),
    ((0.4375, 0.0625, 0.75, 0.375), (0.78125, 0.3125, 0.9375, 0.625)),
    ((0.3125, 0, 0.8125, 0.5), (0, 0, 1, 1)),
] + [((0.1875 * k, 0.625, 0.1875 * k + 0.3125, 0.9375), (0, 0, 0.15625, 0.3125)) for k in range(4)]

GRIDS = {"background": (52, 64, 128, 128, True), "hotkey": (24, 24, 128, 128, True), "digit": (20, 20, 128, 64, False)}


def corner(grid, n):
    cw, ch, w, h, inset = GRIDS[grid]
    columns = w // cw
    x, y = cw * (n % columns), ch * (n // columns)
    half = 0.5 if inset else 0
    return (x / w + half / w, y / h + half / h)


def main():
    for i, ((x0, y0, x1, y1), (u0, v0, u1, v1)) in enumerate(SLOTS):
        vertices = [(x0, y0, u0, v1), (x1, y0, u1, v1), (x0, y1, u0, v0), (x1, y1, u1, v0)]
        print("slot", i, " ".join("%.7f %.7f %.7f %.7f" % v for v in vertices))
    for grid, count in (("background", 4), ("hotkey", 22), ("digit", 10)):
        for n in range(count):
            print("cell", grid, n, "%.7f %.7f" % corner(grid, n))


main()
