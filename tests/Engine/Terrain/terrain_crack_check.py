"""Crack checker for triangulated terrain chunks.

Reads the file the stitch test writes: a u32 chunk count, then per chunk
u32 cx, cy, index count, the u16 indices, and 1089 vertices of three f32
(x, y, z) in the chunk's vertex order. Checks, in the ground plane:
  - every index names a vertex; no triangle is degenerate; all triangles of
    a chunk turn the same way;
  - the triangles of each chunk cover its square exactly once: their areas
    add up to the square's, and sample points inside every cell lie in
    exactly one triangle;
  - no vertex of any triangle lies strictly inside an edge of another
    triangle, within a chunk or across chunk borders (a crack).
Prints each fault and exits 1 when there is any; prints a summary line.
"""
import struct
import sys
from math import gcd

import numpy as np

STEP = 96.0
CELLS = 32


def read(path):
    data = open(path, "rb").read()
    p = 0

    def take(fmt):
        nonlocal p
        out = struct.unpack_from(fmt, data, p)
        p += struct.calcsize(fmt)
        return out

    (count,) = take("<I")
    chunks = []
    for _ in range(count):
        cx, cy, n = take("<III")
        idx = np.frombuffer(data, "<u2", n, p).astype(np.int64)
        p += 2 * n
        verts = np.frombuffer(data, "<f4", 3 * 1089, p).reshape(1089, 3).astype(np.float64)
        p += 4 * 3 * 1089
        chunks.append((cx, cy, idx, verts))
    return chunks


def main():
    chunks = read(sys.argv[1])
    faults = []
    all_tris = []  # grid-unit integer corners, global
    x0 = min(c[3][:, 0].min() for c in chunks)
    y1 = max(c[3][:, 1].max() for c in chunks)
    triangles = 0
    for cx, cy, idx, verts in chunks:
        if len(idx) % 3 or len(idx) == 0:
            faults.append(f"chunk {cx},{cy}: {len(idx)} indices")
            continue
        if idx.max() >= 1089:
            faults.append(f"chunk {cx},{cy}: index {idx.max()} past the vertices")
            continue
        # Grid units: column to the right, row downward.
        g = np.empty((1089, 2), np.int64)
        g[:, 0] = np.rint((verts[:, 0] - x0) / STEP)
        g[:, 1] = np.rint((y1 - verts[:, 1]) / STEP)
        if np.abs(g[:, 0] * STEP + x0 - verts[:, 0]).max() > 1e-2:
            faults.append(f"chunk {cx},{cy}: vertices off the sample grid")
        t = g[idx].reshape(-1, 3, 2)
        triangles += len(t)
        a, b, c = t[:, 0], t[:, 1], t[:, 2]
        cross = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (b[:, 1] - a[:, 1]) * (c[:, 0] - a[:, 0])
        if (cross == 0).any():
            faults.append(f"chunk {cx},{cy}: degenerate triangle")
            continue
        if not ((cross > 0).all() or (cross < 0).all()):
            faults.append(f"chunk {cx},{cy}: triangles of both windings")
        gx0, gy0 = g[:, 0].min(), g[:, 1].min()
        if np.abs(cross).sum() != 2 * CELLS * CELLS:
            faults.append(f"chunk {cx},{cy}: area {np.abs(cross).sum() / 2} for a square of {CELLS * CELLS}")
        # Points strictly inside triangles: at quarter cells off the diagonals.
        sx, sy = np.meshgrid(np.arange(CELLS * 4) + 0.5, np.arange(CELLS * 4) + 0.5)
        px = gx0 + sx.ravel() / 4 + 0.05
        py = gy0 + sy.ravel() / 4 - 0.02
        hits = np.zeros(len(px), np.int64)
        sign = np.sign(cross)
        for k in range(len(t)):
            (ax, ay), (bx, by), (qx, qy) = t[k]
            s = sign[k]
            e1 = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) * s
            e2 = ((qx - bx) * (py - by) - (qy - by) * (px - bx)) * s
            e3 = ((ax - qx) * (py - qy) - (ay - qy) * (px - qx)) * s
            hits += (e1 > 0) & (e2 > 0) & (e3 > 0)
        if (hits != 1).any():
            bad = int((hits != 1).sum())
            faults.append(f"chunk {cx},{cy}: {bad} sample points covered {sorted(set(hits.tolist()))} times")
        all_tris.append(t)
    if all_tris:
        tris = np.concatenate(all_tris)
        vertices = set(map(tuple, tris.reshape(-1, 2).tolist()))
        edges = set()
        for k in range(3):
            e = np.concatenate([tris[:, k], tris[:, (k + 1) % 3]], axis=1)
            for row in e.tolist():
                edges.add(tuple(row) if (row[0], row[1]) < (row[2], row[3]) else (row[2], row[3], row[0], row[1]))
        cracks = 0
        for ax, ay, bx, by in edges:
            dx, dy = bx - ax, by - ay
            n = gcd(abs(dx), abs(dy))
            for i in range(1, n):
                if (ax + dx // n * i, ay + dy // n * i) in vertices:
                    cracks += 1
                    if cracks <= 5:
                        faults.append(f"vertex {(ax + dx // n * i, ay + dy // n * i)} inside edge {(ax, ay)}-{(bx, by)}")
        if cracks > 5:
            faults.append(f"{cracks} cracks in all")
    for f in faults:
        print(f)
    print(f"{len(chunks)} chunks, {triangles} triangles, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
