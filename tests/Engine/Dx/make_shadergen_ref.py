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


def rotation():
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return q


def affine(scale):
    """A 4x4 row-vector matrix with last column (0, 0, 0, 1)."""
    m = np.zeros((4, 4))
    m[:3, :3] = rotation() * rng.uniform(0.6, 1.4, size=3)[None, :] * scale
    m[3, :3] = rng.uniform(-1, 1, size=3)
    m[3, 3] = 1
    return m


def projection():
    n, f = rng.uniform(0.3, 1.0), rng.uniform(20, 40)
    w, h = rng.uniform(0.8, 1.5), rng.uniform(0.8, 1.5)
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


def fmt(a):
    return " ".join(f"{x:.9g}" for x in a)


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
            for name in ("pos", "fog", "d0", "d1"):
                f.write(f"o {name} {fmt(out[name])}\n")
            for s in range(8):
                f.write(f"o t{s} {fmt(tex[s])}\n")
            f.write("end\n")


if __name__ == "__main__":
    main()
