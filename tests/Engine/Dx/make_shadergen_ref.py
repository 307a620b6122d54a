#!/usr/bin/python3
"""Writes tests/Engine/Dx/data/shadergen_cases.txt: random keys of the
built-in vertex program with their inputs, constants and the outputs that
the fixed-function pipeline computes for them, in numpy float64.

The equations are the published Direct3D 8 ones (row vectors: a point p goes
to p * World * View * Projection; directional diffuse = Ld * max(N . -dir, 0);
point diffuse = Ld * max(N . L, 0) * 1 / (a1 * d), cut off at the range;
linear fog (end - z) / (end - start) on the view-space depth; camera-space
normal, position and reflection vector (local viewer) as generated texture
coordinates; texture transforms on (u, v, 1, 1) or (x, y, z, 1)), plus the
back end's own haze term (the larger of the fog and 1 - z / (2 (far - near)),
capped by the height term (far - Wz) / (far - near)), and the colour output
clamped to 0..1 as the rasteriser takes it.

Only the test reads the file, so CI needs no numpy. Run from anywhere:
/usr/bin/python3 tests/Engine/Dx/make_shadergen_ref.py
"""
import os

import numpy as np

rng = np.random.default_rng(20261215)
CASES = 160
UBYTE4_CAPS = 0x1000000


def unit(v):
    return v / np.linalg.norm(v)


def rotation(g=None):
    q, _ = np.linalg.qr((g or rng).normal(size=(3, 3)))
    return q


def affine(scale, g=None):
    """A 4x4 row-vector matrix with last column (0, 0, 0, 1)."""
    g = g or rng
    m = np.zeros((4, 4))
    m[:3, :3] = rotation(g) * g.uniform(0.6, 1.4, size=3)[None, :] * scale
    m[3, :3] = g.uniform(-1, 1, size=3)
    m[3, 3] = 1
    return m


def projection(g=None):
    g = g or rng
    n, f = g.uniform(0.3, 1.0), g.uniform(20, 40)
    w, h = g.uniform(0.8, 1.5), g.uniform(0.8, 1.5)
    q = f / (f - n)
    return np.array([[w, 0, 0, 0], [0, h, 0, 0], [0, 0, q, 1], [0, 0, -q * n, 0]])


def random_key(i):
    special = {0: (0, 7, 2, 0), 1: (8, 0, 0, 2), 2: (3, 2, 1, 1), 3: (0, 0, 2, 1)}
    skinned = rng.random() < 0.3
    normal = rng.random() < 0.85 or i in special
    diffuse = rng.random() < 0.5
    sets = int(rng.integers(0, 4))
    fvf = (6 if skinned else 2) | (0x10 if normal else 0) | (0x40 if diffuse else 0) | sets << 8
    haze = int(rng.integers(0, 3))
    dual = int(rng.random() < 0.3)
    far = int(rng.random() < 0.2)
    dirs, points = int(rng.integers(0, 9)), int(rng.integers(0, 5))
    while 3 * dirs + 14 * points > 56:
        points -= 1
    stages = int(rng.integers(0, 5))
    if i in special:
        dirs, points, haze, stages = special[i]
        if i == 0:
            sets, fvf = 0, fvf & ~0xF00
    if not normal:
        dual = dirs = points = 0
    tci = list(range(7))
    ttf = [0] * 7
    for k in range(stages):
        choices = list(range(sets)) + [0x20000] + ([0x10000, 0x30000] if normal else [])
        x = int(rng.choice(choices))
        generated = x >= 0x10000
        d = int(rng.choice([0, 2, 0x103] if generated else [0, 2]))
        tci[k], ttf[k] = x, d
    material = int(rng.random() < 0.9)
    caps = UBYTE4_CAPS if rng.random() < 0.5 else 0
    return dict(dual=dual, fvf=fvf, haze=haze, dirs=dirs, points=points, far=far, tci=tci, ttf=ttf,
                material=material, caps=caps, skinned=skinned, normal=normal, diffuse=diffuse, sets=sets)


def make_case(i):
    k = random_key(i)
    world, view, proj = affine(1.0), affine(1.0), projection()
    wv = world @ view
    vp = view @ proj
    wvp = world @ vp
    c = np.zeros((96, 4))
    c[0:4] = wvp.T
    c[4:7] = world.T[:3]
    c[7:10] = view.T[:3]
    c[10:13] = wv.T[:3]
    c[13:17] = vp.T
    c[17] = [*rng.uniform(0.05, 0.2, size=3), 1.0]
    dir_dirs = [unit(rng.normal(size=3)) for _ in range(k["dirs"])]
    for j, d in enumerate(dir_dirs):
        c[18 + j] = [*d, 0]
        c[26 + j] = [*rng.uniform(0.0, 0.3, size=3), rng.uniform(0, 0.2)]
    fog_start, fog_end = rng.uniform(0.5, 3), rng.uniform(6, 15)
    near, far = rng.uniform(-3, 0), rng.uniform(2, 6)
    c[66] = [0.5, 0.5, 0.5, 1]
    c[67] = [fog_start, fog_end, 1 / (fog_end - fog_start), fog_end / (fog_end - fog_start)]
    c[68] = [near, 1 / (2 * (far - near)), 1 / (far - near), far / (far - near)]
    c[69] = [0, 0, 0, 1]
    c[70] = [1, 1, 1, 1]
    c[71] = [0, 0.5, 1, 2]
    c[72] = [0.5] * 4
    c[73] = [1] * 4
    c[74] = [3.0] * 4 if k["caps"] else [768.0] * 4
    for s in range(4):
        t = rng.uniform(-1, 1, size=(4, 4))
        c[50 + 4 * s:54 + 4 * s] = t.T

    v = np.zeros((16, 4))
    v[0] = [*rng.uniform(-1.5, 1.5, size=3), 1]
    bones = []
    bone_index = int(rng.integers(0, 4))
    if k["skinned"]:
        for _ in range(4):
            b = affine(1.0)
            bones.append(b.T[:3])  # three rows of four
        v[2] = [bone_index, 0, 0, 0] if k["caps"] else [0.25, 0.5, bone_index / 255.0, 1.0]
    normal_in = rng.normal(size=3)
    v[3] = [*normal_in, 1]
    v[5] = rng.uniform(0, 1, size=4)
    for s in range(k["sets"]):
        v[7 + s] = [*rng.uniform(-1, 1, size=2), 0, 1]

    # World position and normal.
    p = v[0]
    if k["skinned"]:
        b = bones[bone_index]
        wpos = np.array([*(b @ p), 1.0])
        wnorm = unit(b[:, :3] @ normal_in)
        vpos = wpos @ view
        vnorm = unit(wnorm @ view[:3, :3])
        clip = wpos @ vp
    else:
        wpos = p @ world
        wnorm = unit(normal_in @ world[:3, :3])
        vpos = p @ wv
        vnorm = unit(normal_in @ wv[:3, :3])
        clip = p @ wvp
    if k["far"]:
        clip = clip.copy()
        clip[3] = clip[2]

    # Point lights: placed so that some are in range and none sits on it.
    for j in range(k["points"]):
        while True:
            pos = wpos[:3] + rng.uniform(-3, 3, size=3)
            rng_ = rng.uniform(1, 5)
            if abs(np.linalg.norm(pos - wpos[:3]) - rng_) > 1e-2:
                break
        c[34 + j] = [*pos, 1 / rng.uniform(0.5, 2)]
        c[42 + j] = [*rng.uniform(0, 0.3, size=3), rng_]

    out = {"pos": clip, "fog": np.array([1.0, 0, 0, 0]), "d0": np.zeros(4), "d1": np.zeros(4)}
    tex = np.zeros((8, 4))
    dsum = np.zeros(4)
    for j in range(k["dirs"]):
        dsum += max(np.dot(wnorm, -c[18 + j][:3]), 0) * c[26 + j]
    psum = np.zeros(4)
    for j in range(k["points"]):
        lv = c[34 + j][:3] - wpos[:3]
        dist = np.linalg.norm(lv)
        e = max(np.dot(wnorm, lv / dist), 0) / dist * c[34 + j][3] * (1.0 if dist < c[42 + j][3] else 0.0)
        psum += e * c[42 + j]
    lit = k["dirs"] or k["points"]
    if lit:
        out["d0"] = np.clip(dsum + psum + c[17], 0, 1)
        if k["dual"]:
            out["d1"] = np.clip((psum if k["points"] else 0) + c[17], 0, 1)
    elif k["fvf"] & 0x40:
        out["d0"] = np.clip(v[5], 0, 1)
    z = vpos[2]
    linear = (fog_end - z) / (fog_end - fog_start)
    if k["haze"] == 0:
        out["fog"][0] = linear
    elif k["haze"] == 1:
        height = (far - wpos[2]) / (far - near)
        out["fog"][0] = max(min(linear, height), 1 - z / (2 * (far - near)))
    if k["material"]:
        eye = unit(-vpos[:3])
        nxt = 0
        for s in range(7):
            x, d = k["tci"][s], k["ttf"][s]
            generated = x >= 0x10000
            if not (s < k["sets"] or x != s or generated):
                continue
            if not generated:
                src = v[7 + x].copy()
            elif x == 0x10000:
                src = np.array([*vnorm, 0.0])
            elif x == 0x20000:
                src = np.array(vpos, dtype=float)
            else:
                src = np.array([*(2 * np.dot(eye, vnorm) * vnorm - eye), 0.0])
            count3 = (d & 0xFF) == 3
            if d:
                t = c[50 + 4 * s:54 + 4 * s].T  # back to the row-vector matrix
                if count3 or generated:
                    g = np.array([*src[:3], 1.0])
                    h = g @ t
                    src = np.array([h[0], h[1], h[2], h[2]])
                else:
                    g = np.array([src[0], src[1], 1.0, 1.0])
                    h = g @ t
                    src = np.array([h[0], h[1], 0, 0])
            while nxt < s:
                tex[nxt][:2] = 1
                nxt += 1
            if (d & 0x100) and (count3 or generated):
                tex[s] = src
            else:
                tex[s][:2] = src[:2]
            nxt = s + 1
    key = [k["dual"], k["fvf"], k["haze"], k["dirs"], k["points"], k["far"], *k["tci"], *k["ttf"], -1]
    return k, key, v, c, bones, out, tex


# ---------------------------------------------------------------------------
# The Direct3D 9 back end's generated programs: shadergen9_cases.txt. The
# equations of its fixed-function replacement: transform (or one bone of
# three rows), directional lights N.-L (wrapped to (0.5 N.L + 0.5)^2 on
# request) and point lights N.L / d * intensity, cut at the range, each
# clamped at 0 or weighed by N.V, into one or two colour outputs with the
# ambient; depth fog w - z * s and height fog max(min(depth, height), 1 -
# z * y); texture coordinates from coordinate sets or derived vectors in
# object, tangent, view or world space, reflected, sphere-packed,
# transformed by three rows or routed into colours as 0.5 v + 0.5.
# Directions are normalised as the programs do it (w = 1 / length); a NaN
# marks a component the rules leave open.
# ---------------------------------------------------------------------------
CASES9 = 200
NAN = float("nan")
HANDLED = [(8, 1), (8, 2), (8, 3), (9, 1), (9, 2), (9, 3), (10, 0), (10, 1), (10, 3), (11, 0), (11, 1),
           (11, 2), (11, 3), (12, 0), (12, 1), (12, 2), (12, 3)]


def nrm(v3):
    n = np.linalg.norm(v3)
    return np.array([*(v3 / n), 1 / n])


def random_key9(i, g):
    special = {0: (7, 0), 1: (0, 7), 2: (7, 7), 3: (3, 2)}
    skinned = g.random() < 0.2
    packed = not skinned and g.random() < 0.15
    normal = packed or g.random() < 0.85 or i in special
    frame = packed or (normal and g.random() < 0.5)
    diffuse = g.random() < 0.12 and i not in special
    sets = int(g.integers(0, 4))
    fvf = (0x8006 if skinned else 2) | sets << 8
    if packed:
        fvf |= 0x40000
    elif normal:
        fvf |= 0x10 | (0x30000 if frame else 0)
    if diffuse:
        fvf |= 0x40
    fog = int(g.integers(0, 3))
    flags = int(g.integers(0, 32))
    if i in special:
        flags |= 1
    dirs, points = int(g.integers(0, 8)), int(g.integers(0, 8))
    if i in special:
        dirs, points = special[i]
    heavy = dirs + points > 6
    count = int(g.integers(0, 3 if heavy else 6))
    words, routed, transforms = [], 0, 0
    for k in range(count):
        r = g.random()
        if r < 0.07:
            words.append(0xFFFFFFFF)
            continue
        if r < 0.1:
            words.append(13)
            continue
        if r < 0.35 or not normal:
            w = int(g.integers(0, 4))
            if normal is False and g.random() < 0.4:
                w = 12 | int(g.integers(0, 4)) << 4
        elif r < 0.38:
            w = [0x08, 0x09, 0x2A][int(g.integers(0, 3))]  # pairs without a value
        else:
            pairs = [p for p in HANDLED if frame or p[1] != 1 or p[0] > 10]
            v, sp = pairs[int(g.integers(0, len(pairs)))]
            w = v | sp << 4
        vec = w & 0xF
        if g.random() < 0.2:
            w |= 0x200
        if g.random() < 0.2 and normal and vec != 13:
            w |= 0x2000
        sphere = g.random() < 0.15
        if sphere:
            w |= 0x400
        if g.random() < 0.35 and transforms < 3:
            w |= 0x10000 if (g.random() < 0.5 and not sphere) else 0x8000
            transforms += 1
        if g.random() < 0.2 and not sphere:
            w |= 0x100
        if routed < 2 and g.random() < 0.15:
            w |= 0x20000 | (0x40000 if g.random() < 0.5 else 0)
            routed += 1
        words.append(w)
    return dict(key=dirs | points << 3 | fog << 6 | flags << 8, fvf=fvf, words=words, skinned=skinned,
                packed=packed, normal=normal, frame=frame, diffuse=diffuse, sets=sets, dirs=dirs, points=points,
                fog=fog, flags=flags)


def make_case9(i, g):
    k = random_key9(i, g)
    world, view, proj = affine(1.0, g), affine(1.0, g), projection(g)
    wv, vpm = world @ view, view @ proj
    wvp = world @ vpm
    c = {}  # id -> rows

    c[5], c[2], c[3], c[1], c[4] = wvp.T, vpm.T, world.T[:3], view.T[:3], wv.T[:3]
    c[0] = proj.T
    c[6] = [[*g.uniform(0.05, 0.2, size=3), g.uniform(0, 0.3)]]
    for j in range(8):
        c[15 + j] = [[*unit(g.normal(size=3)), 0.0]]
        c[7 + j] = [[*g.uniform(0.0, 0.4, size=3), g.uniform(0, 0.3)]]
        c[39 + j] = g.uniform(-1, 1, size=(3, 4))
    c[47] = [[*g.uniform(-4, 4, size=3), 1.0]]
    c[48], c[49], c[50] = [g.uniform(0, 1, size=4)], [g.uniform(0, 1, size=4)], [g.uniform(0, 1, size=4)]
    c[51] = [[0.0, g.uniform(0.02, 0.1), g.uniform(0.1, 0.3), g.uniform(0.5, 1.5)]]
    c[52] = [[0.0, 0.0, g.uniform(0.02, 0.1), g.uniform(0.8, 1.2)]]

    v = np.zeros((16, 4))
    p = np.array([*g.uniform(-1.5, 1.5, size=3), 1.0])
    v[0] = p
    bone_limit = int(g.integers(4, 15))
    bones = {}
    if k["skinned"]:
        bi = int(g.integers(0, bone_limit))
        for b in range(bone_limit):
            m = affine(1.0, g)
            for row in range(3):
                bones[53 + 3 * b + row] = m.T[row]
            if b == bi:
                bone = m
        v[1] = [0.25, 0.5, (3 * bi + 0.5) / 768.0, 1.0]
    m = bone if k["skinned"] else world
    m3 = m[:3, :3]
    if k["packed"]:
        for r in (2, 3, 4):
            v[r] = [*g.uniform(0, 1, size=3), 1.0]
        nv_, tv, bv = (np.array([*(2 * v[r][:3] - 1), NAN]) for r in (2, 3, 4))
    else:
        if k["normal"]:
            v[2] = [*g.normal(size=3), 1.0]
        if k["frame"]:
            v[3] = [*g.normal(size=3), 1.0]
            v[4] = [*g.normal(size=3), 1.0]
        nv_, tv, bv = v[2], v[3], v[4]
    v[5] = g.uniform(0, 1, size=4)
    for s in range(k["sets"]):
        v[7 + s] = [*g.uniform(-1, 1, size=2), 0.0, 1.0]

    wp = np.array([*(p @ m)[:3], 1.0])
    if k["skinned"]:
        vp = np.array([*(wp @ view)[:3], 1.0])
        clip = wp @ vpm
    else:
        vp = np.array([*(p @ wv)[:3], 1.0])
        clip = p @ wvp
    z = vp[2]
    lit = k["normal"] or k["packed"]
    wn = nrm(nv_[:3] @ m3) if lit else None
    vn = (nrm(wn[:3] @ view[:3, :3]) if k["skinned"] else nrm(nv_[:3] @ wv[:3, :3])) if lit else None
    cam, l0 = np.array(c[47][0]), np.array(c[15][0])
    eye_w = nrm(cam[:3] - wp[:3])
    eye_v = nrm(-vp[:3])

    def back(d3):
        return m3 @ d3

    def tangent(o3):
        return nrm(np.array([np.dot(o3, tv[:3]), np.dot(o3, bv[:3]), np.dot(o3, nv_[:3])]))

    half_w = nrm(eye_w[:3] - l0[:3])
    derived = {
        (8, 1): lambda: tangent(-back(eye_w[:3])), (8, 2): lambda: eye_v, (8, 3): lambda: eye_w,
        (9, 1): lambda: tangent(back(half_w[:3])), (9, 2): lambda: nrm(half_w[:3] @ view[:3, :3]),
        (9, 3): lambda: half_w,
        (10, 0): lambda: np.array([*back(-l0[:3]), NAN]), (10, 1): lambda: tangent(back(-l0[:3])),
        (10, 3): lambda: -l0,
        (11, 0): lambda: nv_, (11, 1): lambda: np.array([0, 0, 1, 1.0]), (11, 2): lambda: vn,
        (11, 3): lambda: wn,
        (12, 0): lambda: p, (12, 1): lambda: p, (12, 2): lambda: vp, (12, 3): lambda: wp,
    }

    # Point lights: placed so that some are in range and none sits on it.
    for j in range(8):
        while True:
            pos = wp[:3] + g.uniform(-3, 3, size=3)
            reach = g.uniform(1, 5)
            if abs(np.linalg.norm(pos - wp[:3]) - reach) > 1e-2:
                break
        c[31 + j] = [[*pos, g.uniform(0.5, 2)]]
        c[23 + j] = [[*g.uniform(0, 0.4, size=3), reach]]

    out = {"pos": clip, "fog": np.array([1.0, 0, 0, 0]), "d0": np.zeros(4), "d1": np.zeros(4)}
    want0, want1 = k["flags"] & 1, k["flags"] & 2
    by_nv, wrap, half = k["flags"] & 4, k["flags"] & 8, 0.5 if k["flags"] & 16 else 1.0
    if want0 or want1:
        if k["diffuse"]:
            if want0:
                out["d0"] = v[5].copy()
            if want1:
                out["d1"] = v[5].copy()
        elif not lit:
            if want0:
                out["d0"] = np.ones(4)
            if want1:
                out["d1"] = np.ones(4)
        else:
            amb = np.array(c[6][0])
            acc0 = np.zeros(4) if want1 else amb.copy()
            acc1 = amb.copy()
            nv = np.dot(eye_w[:3], wn[:3])
            for j in range(0 if want0 else 1, k["dirs"]):
                t = np.dot(wn[:3], -np.array(c[15 + j][0][:3]))
                if wrap:
                    t = (0.5 * t + 0.5) ** 2
                t = t * nv if by_nv else max(t, 0.0)
                acc = acc1 if j >= 1 and want1 else acc0
                acc += t * np.array(c[7 + j][0])
            for j in range(k["points"]):
                pos, col = np.array(c[31 + j][0]), np.array(c[23 + j][0])
                lv = pos[:3] - wp[:3]
                r = 1 / np.sqrt(np.dot(lv, lv))
                t = np.dot(wn[:3], lv * r)
                t = t * nv if by_nv else max(t, 0.0)
                t = t * r * pos[3] * (1.0 if 1 / r < col[3] else 0.0)
                acc = acc1 if want1 else acc0
                acc += t * col
            if not want1:
                out["d0"] = np.array([*(acc0[:3] * half), 1.0])
            else:
                if want0:
                    one = k["dirs"] + k["points"] == 1
                    out["d0"] = (acc0 if one else acc0 + np.minimum(acc1, 0.0)) * half
                out["d1"] = np.array([*(acc1[:3] * half), 1.0])

    tex = np.zeros((8, 4))
    nt = nd = 0
    for s, w in enumerate(k["words"]):
        if w == 0xFFFFFFFF:
            nt += 1
            continue
        colour = w & 0x20000
        slot = nd if colour else nt
        if colour:
            nd += 1
        else:
            nt += 1
        vec, space = w & 0xF, (w >> 4) & 0xF
        if vec >= 8 and (vec, space) not in derived and vec != 13:
            src = None
        elif vec == 13:
            src = np.array([clip[2] / clip[3], 1 / clip[3], NAN, NAN])
        elif vec >= 8:
            src = np.array(derived[(vec, space)](), dtype=float)
        else:
            src = v[7 + vec].copy() if vec < k["sets"] else None
        if src is None:
            if colour:
                out["d%d" % slot] = np.zeros(4)
            else:
                tex[slot][:2] = 0
            continue
        comps = 3 if vec in (8, 9, 10) or w & 0x200 else 2
        if w & 0x2000:
            n = {0: p, 1: np.array([0, 0, 1, 1.0]), 2: vn, 3: wn}[space]
            a = -src
            d = np.dot(a[:3], n[:3])
            src = np.array([*(a[:3] - 2 * d * n[:3]), 2 * d])
        if w & 0x400:
            src = np.array([0.5 * src[0] + 0.5, -0.5 * src[1] + 0.5, NAN, NAN])
            comps = 2
        four = w & 0x100
        if w & 0x18000:
            full = w & 0x10000
            vv = np.array([src[0], src[1], src[2], 1.0]) if full else np.array([src[0], src[1], 1.0, 1.0])
            rows = np.array(c[39 + s])
            r = np.array([vv @ rows[0], vv @ rows[1], NAN, NAN])
            keep3 = full and comps == 3
            if four or keep3:
                r[2] = r[3] = vv @ rows[2]
            comps = 3 if keep3 and not four else 2
            src = r
        if four:
            comps = 4
        if colour:
            sv = src[[3, 1, 2, 0]] if w & 0x40000 else src
            out["d%d" % slot] = sv * 0.5 + 0.5
        else:
            tex[slot][:comps] = src[:comps]

    hp, hh = c[52][0], c[51][0]
    if k["fog"] == 0:
        out["fog"][0] = hp[3] - z * hp[2]
    elif k["fog"] == 1:
        a = hp[3] - z * hp[2]
        b = hh[3] - wp[2] * hh[2]
        out["fog"][0] = max(min(a, b), 1 - z * hh[1])
    out["d0"] = np.clip(out["d0"], 0, 1)
    out["d1"] = np.clip(out["d1"], 0, 1)
    words = k["words"] + [0] * (7 - len(k["words"]))
    key = [k["key"], k["fvf"], len(k["words"]), *words, bone_limit]
    return key, v, c, bones, out, tex


def write9(path):
    g = np.random.default_rng(20261216)
    with open(path, "w") as f:
        f.write("# written by make_shadergen_ref.py; one block per case\n")
        for i in range(CASES9):
            key, v, c, bones, out, tex = make_case9(i, g)
            f.write("case\n")
            f.write("key " + " ".join(str(w) for w in key) + "\n")
            for r in range(16):
                if np.any(v[r]):
                    f.write(f"v {r} {fmt(v[r])}\n")
            for cid in sorted(c):
                for row, values in enumerate(c[cid]):
                    f.write(f"c {cid} {row} {fmt(values)}\n")
            for reg in sorted(bones):
                f.write(f"b {reg} {fmt(bones[reg])}\n")
            write_outputs(f, out, tex)



def fmt(a):
    return " ".join(f"{x:.9g}" for x in a)


def write_outputs(f, out, tex):
    for name in ("pos", "fog", "d0", "d1"):
        f.write(f"o {name} {fmt(out[name])}\n")
    for s in range(8):
        f.write(f"o t{s} {fmt(tex[s])}\n")
    f.write("end\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(here, "data"), exist_ok=True)
    with open(os.path.join(here, "data", "shadergen_cases.txt"), "w") as f:
        f.write("# written by make_shadergen_ref.py; one block per case\n")
        for i in range(CASES):
            k, key, v, c, bones, out, tex = make_case(i)
            f.write("case\n")
            f.write("key " + " ".join(str(w) for w in key) + "\n")
            f.write(f"caps {k['caps']} material {k['material']}\n")
            for r in range(16):
                if np.any(v[r]):
                    f.write(f"v {r} {fmt(v[r])}\n")
            for r in range(96):
                if np.any(c[r]):
                    f.write(f"c {r} {fmt(c[r])}\n")
            for bi, b in enumerate(bones):
                for row in range(3):
                    f.write(f"b {75 + 3 * bi + row} {fmt(b[row])}\n")
            write_outputs(f, out, tex)
    write9(os.path.join(here, "data", "shadergen9_cases.txt"))


if __name__ == "__main__":
    main()
