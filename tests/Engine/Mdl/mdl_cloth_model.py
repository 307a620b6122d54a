#!/usr/bin/env python3
"""Cloth records of the compact mesh chunk and their expansion, written from
the cloth record description alone.

  mdl_cloth_model.py cases OUT      writes OUT: one line per case,
                                    "name hex-of-block" (8-byte head, records)
  mdl_cloth_model.py check FILE     reads the client's results and compares
  mdl_cloth_model.py seeds DIR      writes every case's block as a fuzz seed

A result line is "name | ok-or-fail | expanded-bytes-hex | reduced lists |
log": the reduced lists (one per record, the reducer's output in file
numbering, "-" for none) are the client's, since the reduction itself is
another model's business; everything derived from them (the renumbering,
the lock weights, the nearest-triangle bindings by numpy barycentric areas,
the edges and bending pairs in first-entry order, their rest lengths and
the validation of the reduced level) is computed here and compared, floats
within 1e-6 (relative), everything else exactly. Prints "ok N".
"""
import math
import os
import struct
import sys

import numpy as np


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def f32(v):
    return struct.pack("<f", v)


# ---------------------------------------------------------------------------
# Compact records.
# ---------------------------------------------------------------------------
def compact(*, positions, uvs, indices, locked, flags=0, bending=0, words0=(), words1=(), vertex_words=None,
            extra=(), weights=(), carried=(0x3F800000, 0x11223344, 7)):
    """positions: V (x, y, z); uvs: per vertex a list of X (u, v) pairs."""
    sets = len(uvs[0]) if uvs else 0
    v = len(positions)
    count = v if flags & 0x40 else locked
    if vertex_words is None:
        vertex_words = [(k * 7) & 0xFF for k in range(count)]
    assert len(vertex_words) == count
    out = u32(len(words0)) + u32(len(words1)) + u32(carried[0]) + u8(flags) + u32(carried[1]) + u8(carried[2])
    out += u8(bending) + u8(sets) + u16(v) + u32(len(indices)) + u16(locked) + u8(len(extra)) + u16(len(weights))
    assert len(out) == 31
    out += b"".join(u32(w) for w in words0) + b"".join(u32(w) for w in words1)
    out += b"".join(u32(w) for w in vertex_words)
    for p, t in zip(positions, uvs):
        out += b"".join(f32(x) for x in p) + b"".join(f32(x) for pair in t for x in pair)
    out += b"".join(u16(i) for i in indices)
    out += b"".join(extra)
    out += b"".join(u16(vx) + u8(w) for vx, w in weights)
    return out


def block(*records):
    body = b"".join(records)
    return u32(len(body)) + u32(len(records)) + body


def cape(w, h, sets=1, wave=0.0, origin=(0.0, 0.0, 0.0)):
    """A w x h grid, one unit apart, hanging down z; the top row first (the
    locked vertices are 0..w-1)."""
    positions, uvs, indices = [], [], []
    for y in range(h):
        for x in range(w):
            positions.append((origin[0] + x, origin[1] + 0.3 * math.sin(x + y) * wave, origin[2] + y))
            uvs.append([(x / (w - 1), y / (h - 1))] + [(0.5 * x, 0.25 * y)] * (sets - 1))
    for y in range(h - 1):
        for x in range(w - 1):
            a = y * w + x
            indices += [a, a + 1, a + w + 1, a, a + w + 1, a + w]
    return positions, uvs, indices


def cases():
    out = []
    # A cape with bending edges, a lock weight on every third free vertex
    # (255 among them), per-vertex words for every vertex.
    p, t, i = cape(9, 7, wave=1.0)
    weights = [(v, (v * 37) % 256) for v in range(9, 63, 3)] + [(10, 255)]
    out.append(("cape_bending", block(compact(positions=p, uvs=t, indices=i, locked=9, flags=0x40, bending=1,
                                              words0=(3, 1), words1=(5,), extra=(bytes(range(36)),),
                                              weights=weights))))
    # Two coordinate sets, no bending, words for the locked vertices only.
    p, t, i = cape(7, 6, sets=2, wave=0.5)
    out.append(("cape_two_sets", block(compact(positions=p, uvs=t, indices=i, locked=7, words0=(1,)))))
    # Two records in one block.
    p1, t1, i1 = cape(5, 5, wave=0.7)
    p2, t2, i2 = cape(6, 4, wave=0.2, origin=(10.0, 0.0, 0.0))
    out.append(("two_records", block(compact(positions=p1, uvs=t1, indices=i1, locked=5, bending=1),
                                     compact(positions=p2, uvs=t2, indices=i2, locked=6, weights=[(7, 255)]))))
    # Every vertex locked: no reduced level although flag 0x2 is clear.
    p, t, i = cape(3, 2)
    out.append(("all_locked", block(compact(positions=p, uvs=t, indices=i, locked=6, bending=1))))
    # Flag 0x2: the file order is kept, the unlocked vertices included.
    p, t, i = cape(5, 4, wave=0.4)
    out.append(("no_reduced_flag", block(compact(positions=p, uvs=t, indices=i, locked=5, flags=0x2, bending=1,
                                                 weights=[(12, 255), (19, 1)]))))
    # A cape and an island of triangles that touches no locked vertex: the
    # reduced level is dropped and its first unreachable edge reported.
    p, t, i = cape(6, 5, wave=0.3)
    ip, it, ii = cape(4, 4, wave=0.6, origin=(20.0, 0.0, 0.0))
    n = len(p)
    out.append(("island", block(compact(positions=p + ip, uvs=t + it, indices=i + [n + k for k in ii], locked=6,
                                        bending=1))))
    # Faults, each refused.
    p, t, i = cape(4, 3)
    out.append(("fault_index_count", block(compact(positions=p, uvs=t, indices=i[:-1], locked=4))))
    out.append(("fault_no_locked", block(compact(positions=p, uvs=t, indices=i, locked=0))))
    out.append(("fault_weight_on_locked", block(compact(positions=p, uvs=t, indices=i, locked=4,
                                                        weights=[(2, 100)]))))
    out.append(("fault_weight_past_vertices", block(compact(positions=p, uvs=t, indices=i, locked=4,
                                                            weights=[(12, 100)]))))
    coincident = list(p)
    coincident[5] = coincident[4]  # joined by the edge (4, 5)
    out.append(("fault_coincident", block(compact(positions=coincident, uvs=t, indices=i, locked=4))))
    far = list(p)
    far[0] = (float("nan"), 0.0, 0.0)
    out.append(("fault_position_not_finite", block(compact(positions=far, uvs=t, indices=i, locked=4))))
    out.append(("fault_index_past_vertices", block(compact(positions=p, uvs=t, indices=i[:-1] + [12], locked=4))))
    out.append(("fault_unused_vertex", block(compact(positions=p + [(9.0, 9.0, 9.0)], uvs=t + [t[0]], indices=i,
                                                     locked=4))))
    good = compact(positions=p, uvs=t, indices=i, locked=4)
    out.append(("fault_block_longer", u32(len(good) + 1) + u32(1) + good + b"\0"))
    out.append(("fault_two_counted_one_given", u32(len(good)) + u32(2) + good))
    out.append(("fault_no_records", u32(0) + u32(0)))
    out.append(("fault_cut", u32(len(good) - 1) + u32(1) + good[:-1]))
    return out


# ---------------------------------------------------------------------------
# The expansion, given the reducer's list.
# ---------------------------------------------------------------------------
class Fail(Exception):
    pass


def parse(data, at):
    def take(n):
        nonlocal at
        if at + n > len(data):
            raise Fail("past the block")
        s = data[at:at + n]
        at += n
        return s

    h = take(31)
    r = dict(head=h)
    r["a0"], r["a1"] = struct.unpack_from("<II", h, 0)
    r["flags"], r["bending"], r["sets"] = h[12], h[18], h[19]
    r["V"], r["I"], r["L"], r["K"], r["W"] = (struct.unpack_from("<H", h, 20)[0], struct.unpack_from("<I", h, 22)[0],
                                              struct.unpack_from("<H", h, 26)[0], h[28],
                                              struct.unpack_from("<H", h, 29)[0])
    r["stride"] = 12 + 8 * r["sets"]
    r["c"] = r["V"] if r["flags"] & 0x40 else r["L"]
    r["words0"] = take(4 * r["a0"])
    r["words1"] = take(4 * r["a1"])
    r["vwords"] = [take(4) for _ in range(r["c"])]
    r["verts"] = [take(r["stride"]) for _ in range(r["V"])]
    r["indices"] = list(struct.unpack("<%dH" % r["I"], take(2 * r["I"])))
    r["extra"] = take(36 * r["K"])
    r["weights"] = [(struct.unpack_from("<H", e)[0], e[2]) for e in (take(3) for _ in range(r["W"]))]
    return r, at


def pos(vert):
    return np.array(struct.unpack_from("<3f", vert), dtype=np.float64)


def attribute_neighbours(indices):
    first = {}
    for t in range(len(indices) // 3):
        v = indices[3 * t:3 * t + 3]
        for k in range(3):
            first.setdefault((v[k], v[(k + 1) % 3]), t)
    out = []
    for t in range(len(indices) // 3):
        v = indices[3 * t:3 * t + 3]
        out += [first.get((v[(k + 1) % 3], v[k]), -1) for k in range(3)]
    return out


def edges(verts, indices, locked, bending):
    order, seen = [], set()

    def add(a, b):
        key = (min(a, b), max(a, b))
        if key not in seen:
            seen.add(key)
            order.append(key)

    nb = attribute_neighbours(indices)
    for t in range(len(indices) // 3):
        v = indices[3 * t:3 * t + 3]
        for k in range(3):
            add(v[k], v[(k + 1) % 3])
        if not bending:
            continue
        for k in range(3):
            n = nb[3 * t + k]
            if n < 0:
                continue
            a, b = v[k], v[(k + 1) % 3]
            w = indices[3 * n:3 * n + 3]
            others = [x for x in w if x != a and x != b]
            if a in w and b in w and others and others[0] != v[(k + 2) % 3]:
                add(v[(k + 2) % 3], others[0])
    pairs, lengths = [], []
    for a, b in order:
        if b < locked:
            continue
        length = float(np.float32(np.linalg.norm(pos(verts[b]) - pos(verts[a]))))
        if not (length > np.float32(0.001)) or not math.isfinite(length):
            raise Fail("edge (%d, %d) of no length" % (a, b))
        pairs.append((a, b))
        lengths.append(length)
    return pairs, lengths


def validate(n, indices, locked):
    """(1, None) or (0, message or None)."""
    used = set(indices)
    if any(v not in used for v in range(locked)):
        return 0, None
    edge_list, seen, of = [], set(), {}
    for t in range(0, len(indices), 3):
        for k in range(3):
            a, b = sorted((indices[t + k], indices[t + (k + 1) % 3]))
            if (a, b) not in seen:
                seen.add((a, b))
                of.setdefault(a, []).append(len(edge_list))
                if b != a:
                    of.setdefault(b, []).append(len(edge_list))
                edge_list.append((a, b))
    marked_v, marked_e = set(), set()
    stack = []
    for v in range(locked):
        if v not in marked_v:
            marked_v.add(v)
            stack.append(v)
        while stack:
            at = stack.pop()
            for e in of.get(at, []):
                marked_e.add(e)
                a, b = edge_list[e]
                o = b if a == at else a
                if o not in marked_v:
                    marked_v.add(o)
                    stack.append(o)
    for e, (a, b) in enumerate(edge_list):
        if e not in marked_e:
            return 0, "Cloth edge (%u, %u) is not connected to a locked vertex." % (a, b)
    return 1, None


def bindings(verts, reduced, first, count):
    """Per vertex first .. first + count - 1: the candidates' squared
    distances (numpy barycentric areas) and weights per reduced triangle."""
    tri = np.array(reduced, dtype=np.int64).reshape(-1, 3)
    P = np.array([pos(v) for v in verts])
    A, B, C = P[tri[:, 0]], P[tri[:, 1]], P[tri[:, 2]]
    out = []
    for v in range(first, first + count):
        p = P[v]

        def area(x, y):
            return 0.5 * np.linalg.norm(np.cross(x - p, y - p), axis=1)

        w = np.stack([area(B, C), area(C, A), area(A, B)], axis=1)
        s = w.sum(axis=1, keepdims=True)
        w = np.where(s > 0, w / np.where(s > 0, s, 1), 1.0 / 3.0)
        rec = w[:, :1] * A + w[:, 1:2] * B + w[:, 2:3] * C
        d = ((rec - p) ** 2).sum(axis=1)
        out.append((d, w, tri))
    return out


def expand(data, reduced_lists):
    """A list of expected records (dicts) or raises Fail."""
    if len(data) < 8:
        raise Fail("short")
    size, count = struct.unpack_from("<II", data, 0)
    if count == 0 or 8 + size > len(data):
        raise Fail("head")
    body = data[8:8 + size]
    at, out = 0, []
    for r_index in range(count):
        r, at = parse(body, at)
        V, I, L = r["V"], r["I"], r["L"]
        if V == 0 or I == 0 or I % 3 or L > V or r["sets"] > 8 or any(i >= V for i in r["indices"]):
            raise Fail("counts")
        wanted = not (r["flags"] & 0x2) and V != L
        if wanted and L == 0:
            raise Fail("no locked vertex")
        if wanted and not all(np.isfinite(pos(v)).all() for v in r["verts"]):
            raise Fail("a position that is not finite")
        reduced = list(reduced_lists[r_index]) if wanted else []
        new_of = list(range(V)) if not wanted else [v if v < L else None for v in range(V)]
        nxt = L if wanted else V
        for v in reduced + r["indices"]:
            if new_of[v] is None:
                new_of[v] = nxt
                nxt += 1
        if nxt != V:
            raise Fail("unused vertex")
        old_of = [0] * V
        for o, n in enumerate(new_of):
            old_of[n] = o
        verts = [r["verts"][old_of[v]] for v in range(V)]
        indices = [new_of[v] for v in r["indices"]]
        reduced = [new_of[v] for v in reduced]
        R = max(reduced) + 1 if reduced else 0
        weights = [0.0] * (V - L) if r["W"] else []
        for vx, w in r["weights"]:
            if vx >= V or new_of[vx] < L:
                raise Fail("weight")
            weights[new_of[vx] - L] = w / 255.0
        full = edges(verts, indices, L, r["bending"])
        red = edges(verts, reduced, L, r["bending"]) if wanted else ([], [])
        has = wanted
        message = None
        if has:
            ok, message = validate(R, reduced, L)
            if not ok:
                has, red, reduced = False, ([], []), []
        B = V - R if has else 0
        rec = dict(flags=r["flags"] if has else r["flags"] | 2, V=V, I=I, L=L, K=r["K"], R=R if wanted else 0,
                   head=r["head"], words0=r["words0"], words1=r["words1"],
                   vwords=[r["vwords"][old_of[v] if r["c"] == V else v] for v in range(r["c"])],
                   verts=verts, indices=indices, extra=r["extra"], weights=weights, edges=full, redges=red,
                   reduced=reduced, binding=bindings(verts, reduced, R, B) if B else [], message=message)
        out.append(rec)
    if at != len(body):
        raise Fail("block not filled")
    return out


# ---------------------------------------------------------------------------
# Comparing the client's bytes.
# ---------------------------------------------------------------------------
def close(a, b):
    return abs(a - b) <= 1e-6 * max(1.0, abs(b))


def compare(name, got, want):
    errors = []

    def need(cond, what):
        if not cond:
            errors.append("%s: %s" % (name, what))

    at = 0

    def take(n):
        nonlocal at
        s = got[at:at + n]
        need(len(s) == n, "output short at %d" % at)
        at += n
        return s

    def floats(n):
        return list(struct.unpack("<%df" % n, take(4 * n)))

    def shorts(n):
        return list(struct.unpack("<%dH" % n, take(2 * n)))

    for k, w in enumerate(want):
        h = take(46)
        if len(h) < 46:
            return errors
        need(h[:12] == w["head"][:12] and h[13:20] == w["head"][13:20], "record %d carried head bytes" % k)
        need(h[12] == w["flags"], "record %d flags %x, want %x" % (k, h[12], w["flags"]))
        V, I, L, K, F, E, E2, R, I2 = struct.unpack_from("<HIIIHHHHI", h, 20)
        need((V, I, L, K) == (w["V"], w["I"], w["L"], w["K"]), "record %d counts" % k)
        need(F == len(w["weights"]), "record %d weight count %d, want %d" % (k, F, len(w["weights"])))
        need(E == len(w["edges"][0]), "record %d edge count %d, want %d" % (k, E, len(w["edges"][0])))
        need(E2 == len(w["redges"][0]), "record %d reduced edge count %d, want %d" % (k, E2, len(w["redges"][0])))
        need(R == w["R"], "record %d reduced vertex count %d, want %d" % (k, R, w["R"]))
        need(I2 == len(w["reduced"]), "record %d reduced index count" % k)
        if errors:
            return errors
        need(take(len(w["words0"])) == w["words0"] and take(len(w["words1"])) == w["words1"], "word arrays")
        need([take(4) for _ in w["vwords"]] == w["vwords"], "record %d per-vertex words" % k)
        need([take(len(v)) for v in w["verts"]] == w["verts"], "record %d vertex order" % k)
        need(shorts(I) == w["indices"], "record %d renumbered indices" % k)
        need(take(36 * K) == w["extra"], "record %d 36-byte records" % k)
        need(all(close(a, b) for a, b in zip(floats(F), w["weights"])), "record %d lock weights" % k)
        for label, (pairs, lengths) in (("edges", w["edges"]), ("reduced edges", w["redges"])):
            gp = shorts(2 * len(pairs))
            need([tuple(gp[2 * j:2 * j + 2]) for j in range(len(pairs))] == pairs, "record %d %s" % (k, label))
            need(all(close(a, b) for a, b in zip(floats(len(lengths)), lengths)), "record %d %s lengths" % (k, label))
        need(shorts(I2) == w["reduced"], "record %d reduced indices" % k)
        B = len(w["binding"])
        bw = floats(3 * B)
        bv = shorts(3 * B)
        for j, (d, weights, tri) in enumerate(w["binding"]):
            # The nearest reconstruction, the first on ties (ties within
            # rounding of the two computations accepted).
            best = d.min()
            picks = [t for t in range(len(d)) if d[t] <= best + 1e-9 * max(1.0, best)]
            corners = tuple(bv[3 * j:3 * j + 3])
            match = [t for t in picks if tuple(tri[t]) == corners]
            need(bool(match), "record %d binding %d corners %s, want %s" % (k, j, corners, tuple(tri[picks[0]])))
            if match:
                need(all(close(a, b) for a, b in zip(bw[3 * j:3 * j + 3], weights[match[0]])),
                     "record %d binding %d weights" % (k, j))
    need(at == len(got), "output longer than the records (%d of %d)" % (at, len(got)))
    return errors


def check(path):
    n = 0
    errors = []
    for line in open(path):
        line = line.rstrip("\n")
        if not line:
            continue
        name, result, out_hex, reduced_text, log = [x.strip() for x in line.split("|")]
        data = bytes.fromhex(name.split()[1])
        name = name.split()[0]
        reduced = [[] if x == "-" else [int(v) for v in x.split(",")] for x in reduced_text.split()]
        try:
            want = expand(data, reduced)
        except Fail as e:
            if result != "fail":
                errors.append("%s: accepted, but the model refuses it (%s)" % (name, e))
            n += 1
            continue
        if result != "ok":
            errors.append("%s: refused, but the model expands it" % name)
            continue
        errors += compare(name, bytes.fromhex(out_hex), want)
        messages = [w["message"] for w in want if w["message"]]
        for m in messages:
            if m not in log:
                errors.append("%s: message '%s' not logged (log: %s)" % (name, m, log))
        if not messages and "Cloth edge" in log:
            errors.append("%s: unexpected message %s" % (name, log))
        n += 1
    if errors:
        print("\n".join(errors[:30]))
        return 1
    print("ok %d" % n)
    return 0


def main(argv):
    if argv[1] == "cases":
        with open(argv[2], "w") as f:
            for name, data in cases():
                f.write("%s %s\n" % (name, data.hex()))
        return 0
    if argv[1] == "seeds":
        os.makedirs(argv[2], exist_ok=True)
        for name, data in cases():
            with open(os.path.join(argv[2], name), "wb") as f:
                f.write(data)
        return 0
    return check(argv[2])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
