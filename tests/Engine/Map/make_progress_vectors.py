#!/usr/bin/env python3
"""Writes MapProgressVectors.inc: the values a map load reports, from a model
of the progress reporter written from its description (a stack of {low,
high} ranges; push takes a share of the top range from the base; pop moves
current and base to the top range's high end and reports), in single
precision like the reporter.

Scenarios:
  load19      a 19-chunk client map loaded with the single range (0, 1); the
              terrain (the 7th chunk) imports in eleven weighted steps
              inside its share, the pathing data (the 10th) in seven
  load19half  the same inside a pushed share of 0.5
  default19   a failed open: the top range's low end, then the default map's
              19 chunks created
"""
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Reporter:
    def __init__(self):
        self.current = 0.0
        self.base = 0.0
        self.ranges = [(0.0, 1.0)]
        self.reported = []

    def push(self, fraction):
        low, high = self.ranges[-1]
        self.ranges.append((self.base, f32(self.base + f32(fraction * f32(high - low)))))

    def pop(self):
        low, high = self.ranges.pop()
        self.current = self.base = high
        self.report()

    def report(self):
        self.reported.append(self.current)


# The terrain import's steps: magic, header, heights, texture indices,
# priorities, surface codes, variants, light, shadows, detail, end.
TERRAIN_IMPORT = [0.04, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.12, 0.12, 0.04, 0.12]
TERRAIN_INDEX = 6
# The pathing data's import: header, seeds, maps, owners, obstacles,
# checksum, end.
PATH_IMPORT = [0.0, 0.0, 0.9, 0.1, 0.0, 0.0, 0.0]
PATH_INDEX = 9
LOAD_STEPS = {TERRAIN_INDEX: TERRAIN_IMPORT, PATH_INDEX: PATH_IMPORT}


def chunks(r, count, inner=None):
    share = f32(1.0 / count)
    for i in range(count):
        r.push(share)
        for weight in (inner or {}).get(i, []):
            r.push(f32(weight))
            r.pop()
        r.pop()


def load19():
    r = Reporter()
    chunks(r, 19, LOAD_STEPS)
    return r.reported


def load19half():
    r = Reporter()
    r.push(0.5)
    chunks(r, 19, LOAD_STEPS)
    return r.reported


def default19():
    r = Reporter()
    r.current = r.ranges[-1][0]
    r.report()
    chunks(r, 19)
    return r.reported


def literal(v):
    text = "%.9g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def main():
    out = ["// Written by make_progress_vectors.py; do not edit."]
    for name, fn in (("load19", load19), ("load19half", load19half), ("default19", default19)):
        values = ", ".join(literal(v) for v in fn())
        out.append("static const float kProgress_%s[] = {%s};" % (name, values))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
