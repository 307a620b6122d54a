#!/usr/bin/env python3
"""The silhouette of a cube in a shadow's target: which pixels the cube covers
when projected along the sun onto the plane of the sun's camera.

The camera looks along (cos e, 0, sin e) (z grows downwards) at the point
half the shadow's height above its position, with x along (sin e, 0, -cos e)
and y along the world's y; its orthographic window spans x over +-w, with
w = cos e * h / 2 + sin e * s, and y over +-s. The picture fills the scratch
target inside a border of the given share on every side, and the copy
carries it unchanged (row 0 at the top) into the shadow's target.

Usage: av_silhouette_model.py ELEVATION PX PY PZ SIZE HEIGHT SIDE BORDER CX CY CZ HALF
(the shadow's position P, its overlay's half-size and height, the target's
side, the scratch viewport's border share, the cube's centre C and half-side).
Prints SIDE lines of SIDE characters, '1' where a pixel's centre lies in the
cube's projection.
"""
import sys

import numpy as np


def cube_triangles(centre, half):
    """The twelve triangles of an axis-aligned cube, as an array (12, 3, 3)."""
    tris = []
    for axis in range(3):
        for sign in (-1.0, 1.0):
            corners = []
            for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = np.zeros(3)
                p[axis] = sign
                p[(axis + 1) % 3] = a
                p[(axis + 2) % 3] = b
                corners.append(centre + half * p)
            tris.append([corners[0], corners[1], corners[2]])
            tris.append([corners[0], corners[2], corners[3]])
    return np.array(tris)


def covered(points, tris2):
    """Which of the points (n, 2) lie in any of the triangles (m, 3, 2)."""
    inside = np.zeros(len(points), dtype=bool)
    for a, b, c in tris2:
        def side(p, q):
            return (q[0] - p[0]) * (points[:, 1] - p[1]) - (q[1] - p[1]) * (points[:, 0] - p[0])
        s0, s1, s2 = side(a, b), side(b, c), side(c, a)
        inside |= ((s0 >= 0) & (s1 >= 0) & (s2 >= 0)) | ((s0 <= 0) & (s1 <= 0) & (s2 <= 0))
    return inside


def silhouette(elevation, position, size, height, side, border, centre, half):
    ce, se = np.cos(elevation), np.sin(elevation)
    target = position - np.array([0.0, 0.0, height / 2.0])
    x_axis = np.array([se, 0.0, -ce])
    y_axis = np.array([0.0, 1.0, 0.0])
    w = ce * height / 2.0 + se * size
    tris = cube_triangles(centre, half) - target
    tris2 = np.stack([tris @ x_axis, tris @ y_axis], axis=-1)
    # Pixel centres as shares of the target, then through the bordered
    # viewport into the camera's window (y up on the camera, rows down).
    f = (np.arange(side) + 0.5) / side
    ndc = 2.0 * (f - border) / (1.0 - 2.0 * border) - 1.0
    cols, rows = np.meshgrid(ndc * w, -ndc * size)
    points = np.stack([cols.ravel(), rows.ravel()], axis=-1)
    return covered(points, tris2).reshape(side, side)


def main(argv):
    elevation = float(argv[1])
    position = np.array([float(v) for v in argv[2:5]])
    size, height = float(argv[5]), float(argv[6])
    side, border = int(argv[7]), float(argv[8])
    centre, half = np.array([float(v) for v in argv[9:12]]), float(argv[12])
    mask = silhouette(elevation, position, size, height, side, border, centre, half)
    print("\n".join("".join("1" if v else "0" for v in row) for row in mask))


if __name__ == "__main__":
    main(sys.argv)
