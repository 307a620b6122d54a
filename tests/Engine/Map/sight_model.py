"""Models of the sight data in float64, the reference of the sight tests.

  brute CHUNK STATES QUERIES: parses a full Sight chunk and tests every
    query against every placed model's every hull (no tree): half-space
    clipping for plain queries, the planes moved out by the radius for fat
    ones. STATES holds one state per placed model; each QUERIES line is
    "ax ay az bx by bz mask radius blocked fraction" with the code's answer.
    Prints "compared N skipped M"; exits 1 on the first difference.
  vertices PLANES: the corners of a convex hull given as lines
    "nx ny nz d": every triple of planes whose normals' triple product is
    at least 0.01 away from 0, solved, kept when inside every plane (0.01).
  tree RECTS MINX MINY MAXX MAXY: inserts rectangles (lines "x0 y0 x1 y1",
    placement i on line i) into a k-d tree by the sight build's rule and
    prints each node's placements, in the written order (root, then child 1
    subtree, then child 0 subtree), one line per node: "split i j k".
"""
import itertools
import struct
import sys

import numpy as np

MARGIN = 1e-3


def u32(b, o):
    return struct.unpack_from('<I', b, o)[0]


def read_chunk(path):
    b = open(path, 'rb').read()
    assert u32(b, 0) == 0x53474854 and u32(b, 4) == 2
    o = 8
    tags = {}
    while o < len(b):
        tag = b[o]
        n = u32(b, o + 1)
        tags[tag] = b[o + 5:o + 5 + n]
        o += 5 + n
    return tags


def placed_models(tags):
    models = []
    t1, t2 = tags[1], tags[2]
    for m in range(len(t1) // 56):
        rec = t1[m * 56:(m + 1) * 56]
        hs = u32(rec, 0)
        rows = np.array(struct.unpack_from('<12f', rec, 4), dtype=np.float64).reshape(3, 4)
        hid = u32(rec, 52)
        hulls = []
        for i in range(u32(t2, hs)):
            h = u32(t2, hs + 4 + 4 * i)
            flags, count = u32(t2, h), u32(t2, h + 4)
            planes = np.array(struct.unpack_from('<%df' % (4 * count), t2, h + 8), np.float64).reshape(count, 4)
            hulls.append((flags, planes))
        models.append((rows, hid, hulls))
    return models


def hull_hit(planes, a, b, radius):
    """(hit, t, margin): margin small means single precision may decide otherwise."""
    n, d = planes[:, :3], planes[:, 3]
    fat = radius > 0
    if fat:
        d = d - radius
        if len(planes) == 0:
            return True, 0.0, 1.0
    f = n @ a + d
    e = n @ b + d
    margin = float(np.min(np.minimum(np.abs(f), np.abs(e)))) if len(f) else 1.0
    if np.any((f > 0) & (e > 0)):
        return False, 1.0, margin
    starts_outside = np.any(f > 0)
    if not starts_outside:
        return (True, 0.0, margin) if fat else (False, 1.0, margin)
    t_in, t_out = -1.0, 1.0
    for fi, ei in zip(f, e):
        if not (fi >= 0 or ei >= 0) or fi == ei:
            continue
        t = fi / (fi - ei)
        if fi <= ei:
            t_out = min(t_out, t)
        else:
            t_in = max(t_in, t)
    ends_outside = bool(np.any(e > 0))
    margin = min(margin, abs(t_in - t_out) * float(np.linalg.norm(b - a)))
    if (t_in >= t_out and ends_outside) or not t_in > -1:
        return False, 1.0, margin
    return True, max(t_in, 0.0), margin


def brute(chunk, states_path, queries_path):
    models = placed_models(read_chunk(chunk))
    states = np.array([int(v) for v in open(states_path).read().split()])
    # Every hull of every placed model flattened, so each query is a few
    # array operations.
    rows = np.array([m[0] for m in models])
    flags, owner, starts, normals, ds, plane_hull = [], [], [], [], [], []
    for mi, (_, _, hulls) in enumerate(models):
        for hf, planes in hulls:
            assert len(planes) > 0
            starts.append(len(ds))
            flags.append(hf)
            owner.append(mi)
            normals.extend(planes[:, :3])
            ds.extend(planes[:, 3])
            plane_hull.extend([len(flags) - 1] * len(planes))
    flags, owner, starts = np.array(flags), np.array(owner), np.array(starts)
    normals, ds, plane_hull = np.array(normals), np.array(ds), np.array(plane_hull)
    plane_model = owner[plane_hull]
    state = states[owner]
    compared = skipped = 0
    for n, line in enumerate(open(queries_path)):
        f = line.split()
        a = np.array([float(v) for v in f[0:3]])
        b = np.array([float(v) for v in f[3:6]])
        mask = int(f[6]) or 8
        radius = float(f[7])
        got_hit, got_t = int(f[8]), float(f[9])
        fat = radius > 0
        ma = rows[:, :, :3] @ a + rows[:, :, 3]
        mb = rows[:, :, :3] @ b + rows[:, :, 3]
        d = ds - radius if fat else ds
        fv = np.einsum('pi,pi->p', normals, ma[plane_model]) + d
        ev = np.einsum('pi,pi->p', normals, mb[plane_model]) + d
        rejected = np.logical_or.reduceat((fv > 0) & (ev > 0), starts)
        starts_out = np.logical_or.reduceat(fv > 0, starts)
        ends_out = np.logical_or.reduceat(ev > 0, starts)
        active = ((fv >= 0) | (ev >= 0)) & (fv != ev)
        with np.errstate(divide='ignore', invalid='ignore'):
            t = np.where(active, fv / (fv - ev), 0.0)
        t_in = np.maximum.reduceat(np.where(active & (fv > ev), t, -1.0), starts)
        t_out = np.minimum.reduceat(np.where(active & (fv <= ev), t, 1.0), starts)
        crossing = ~((t_in >= t_out) & ends_out) & (t_in > -1)
        hit = ~rejected & np.where(starts_out, crossing, fat)
        t_hit = np.where(starts_out, np.maximum(t_in, 0.0), 0.0)
        eligible = ((flags & mask & 0xC) != 0) & (((flags & 1) == 0) | (state == 1)) & \
            (((flags & 2) == 0) | (state == 2))
        hit &= eligible
        best = float(t_hit[hit].min()) if hit.any() else 1.0
        want_hit = int(best < 1.0)
        wrong = want_hit != got_hit or abs(best - got_t) > 1e-4
        if wrong:
            near = np.minimum(np.abs(fv), np.abs(ev))[eligible[plane_hull]]
            gap = (np.abs(t_in - t_out) * float(np.linalg.norm(b - a)))[eligible & ~rejected]
            margin = min(near.min(initial=1.0), gap.min(initial=1.0))
            if margin < MARGIN:
                skipped += 1
                continue
            print(f'query {n + 1}: code {got_hit} {got_t} model {want_hit} {best} (margin {margin})')
            sys.exit(1)
        compared += 1
    print(f'compared {compared} skipped {skipped}')


def vertices(path):
    planes = np.array([[float(v) for v in line.split()] for line in open(path) if line.strip()])
    out = []
    for i, j, k in itertools.combinations(range(len(planes)), 3):
        m = planes[[i, j, k], :3]
        det = np.linalg.det(m)
        if -0.01 < det < 0.01:
            continue
        p = np.linalg.solve(m, -planes[[i, j, k], 3])
        if np.all(planes[:, :3] @ p + planes[:, 3] <= 0.01):
            out.append(p)
    for p in out:
        print('%.6f %.6f %.6f' % tuple(p))


class Node:
    def __init__(self, rect, axis):
        self.rect = rect
        self.axis = axis
        self.split = 0.5 * (rect[axis] + rect[axis + 2])
        self.children = None
        self.items = []


def area(r):
    return (r[2] - r[0]) * (r[3] - r[1])


def insert(node, i, rects):
    r = rects[i]
    if node.children is None and len(node.items) < 5:
        node.items.append(i)
        return
    if area(r) > area(node.rect) / 4:
        node.items.append(i)
        return
    if node.children is None:
        a = node.axis
        lo, hi = list(node.rect), list(node.rect)
        lo[a + 2] = node.split
        hi[a] = node.split
        node.children = (Node(lo, a ^ 1), Node(hi, a ^ 1))
        moving, node.items = node.items, []
        for j in moving:
            down(node, j, rects)
    down(node, i, rects)


def down(node, i, rects):
    r, a, s = rects[i], node.axis, node.split
    if r[a] >= s:
        insert(node.children[1], i, rects)
    elif r[a + 2] <= s:
        insert(node.children[0], i, rects)
    else:
        insert(node.children[0], i, rects)
        insert(node.children[1], i, rects)


def tree(path, rect):
    rects = [[float(v) for v in line.split()] for line in open(path) if line.strip()]
    root = Node(rect, 0)
    for i in range(len(rects)):
        insert(root, i, rects)

    def walk(n):
        print('%.3f' % n.split, *n.items)
        if n.children:
            walk(n.children[1])
            walk(n.children[0])
    walk(root)


if sys.argv[1] == 'brute':
    brute(*sys.argv[2:5])
elif sys.argv[1] == 'vertices':
    vertices(sys.argv[2])
else:
    tree(sys.argv[2], [float(v) for v in sys.argv[3:7]])
