#!/usr/bin/env python3
"""Reference text colour tables from the ramp and shadow-row formulas, in
integers: for each key (ARGB colour, alpha start, alpha full, colour full,
bright full) the 17 rows of 256 ARGB 8888 entries. Writes
data/fnt_color_ref.txt: a 'k' line per key, then 17 'r' lines.

Run from the repository root: python3 tests/Engine/Gr/make_fnt_color_ref.py
"""

KEYS = [
    (0xFFFFFFFF, 0, 255, 255, 255),
    (0xC0204080, 10, 100, 180, 240),
    (0x80FF8000, 0, 60, 60, 200),
    (0xFF102030, 50, 51, 52, 53),
    (0xFFE0C0A0, 0, 90, 231, 255),
]


def table(color, lo, op, cf, br):
    A = color >> 24
    c = [(color >> (8 * i)) & 0xFF for i in range(3)]  # blue, green, red
    dark = [min(op, cf) * ch // cf if cf else 0 for ch in c]
    bright = []
    for i in range(3):
        others = max(c[(i + 1) % 3], c[(i + 2) % 3])
        bright.append(min(255, (others + 5 * c[i]) // 3))

    def alpha(n):
        if n <= lo:
            return 0
        if n < op:
            return (n - lo) * A // (op - lo)
        return A

    def step(start, end, n, frm, to):
        return start + (end - start) * (n - frm) // (to - frm)

    def colour(n):
        out = []
        for i in range(3):
            if n <= op:
                out.append(dark[i])
            elif n <= cf:
                out.append(step(dark[i], c[i], n, op, cf))
            elif n < br:
                out.append(step(c[i], bright[i], n, cf, br))
            else:
                out.append(bright[i])
        return out

    def pack(a, rgb):
        return a << 24 | rgb[2] << 16 | rgb[1] << 8 | rgb[0]

    rows = [[pack(alpha(n), colour(n)) for n in range(256)]]
    for j in range(16):
        s = alpha(16 * j)
        row = []
        for n in range(256):
            t = (255 - s) * (255 - alpha(n)) // 255
            a = 255 - t
            k = colour(n)
            rgb = k if t == 255 else [ch * alpha(n) // a for ch in k]
            row.append(pack(a, rgb))
        rows.append(row)
    assert rows[0] == rows[1]
    return rows


def main():
    lines = []
    for key in KEYS:
        lines.append("k %d %d %d %d %d" % key)
        for row in table(*key):
            lines.append("r " + " ".join("%x" % v for v in row))
    open("tests/Engine/Gr/data/fnt_color_ref.txt", "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
