#!/usr/bin/env python3
"""Checks of the camera's terrain clearance, written from its rules alone.

pitch FILE: each case line "case p d" is followed by its ground profile
("sample x y z" lines, pivot first as "pivot x y z"); prints the pitch the
walk gives (float32), then "clear" or "blocked r h" for the brute-force
check that the line from the pivot at that pitch passes above every sample
less its clearance (from 25 units out, up to the point where the walk
stopped).

sphere FILE: each case line "case x y z radius" is followed by the
triangles in its reach ("tri ax ay az bx by bz cx cy cz"); prints the centre
z at which a sphere stepped down in 0.01-unit steps from 10000 above the eye
first touches a triangle, or "none" when it reaches the eye clear.
"""
import sys

import numpy as np

f = np.float32
np.seterr(all="ignore")


def pitch_walk(p, d, pivot, samples):
    s = f(-np.tan(f(p)))
    s0 = s
    if len(samples) < 2:
        return f(p), None
    D = f(d * d)

    def rh(q):
        dx, dy = f(q[0] - pivot[0]), f(q[1] - pivot[1])
        r = f(np.sqrt(f(dx * dx + dy * dy)))
        h = f(f(q[2] - f(f(f(40) * r) / d)) - pivot[2])
        return r, h

    stop = None
    i = 1
    while i < len(samples):
        r, h = rh(samples[i])
        y = min(f(s * r), h)
        if f(f(y * y) + f(r * r)) >= D:
            stop = i
            break
        if r >= f(25) and f(h / r) <= s:
            s = f(h / r)
        i += 1
    if stop is not None:
        pr, ph = rh(samples[i - 1])
        r, h = rh(samples[i])
        while i < len(samples) and r == pr:
            i += 1
            if i < len(samples):
                r, h = rh(samples[i])
        if i < len(samples):
            if not r > pr:
                return f(p), stop
            if h < f(s * r):
                m = f(f(h - ph) / f(r - pr))
                c = f(ph - f(m * pr))
                x = r if m == s else f(c / f(s - m))
                if f(f(x * x) + f(f(s * x) * f(s * x))) < D:
                    a, b = f(f(m * m) + f(1)), f(f(f(2) * c) * m)
                    disc = f(f(b * b) - f(f(f(4) * a) * f(f(c * c) - D)))
                    if disc >= 0:
                        xc = f(f(f(np.sqrt(disc)) - b) / f(f(2) * a))
                        if xc != 0:
                            s = f(f(f(m * xc) + c) / xc)
    return (f(p) if s == s0 else f(-np.arctan(s))), stop


def pitch(path):
    cases, current = [], None
    for line in open(path):
        w = line.split()
        if w[0] == "case":
            current = {"p": f(w[1]), "d": f(w[2]), "samples": []}
            cases.append(current)
        elif w[0] == "pivot":
            current["pivot"] = [f(v) for v in w[1:]]
        else:
            current["samples"].append([f(v) for v in w[1:]])
    for c in cases:
        result, stop = pitch_walk(c["p"], c["d"], c["pivot"], c["samples"])
        verdict = "clear"
        s = -np.tan(float(result))
        end = stop if stop is not None else len(c["samples"])
        for q in c["samples"][1:end]:
            dx, dy = float(q[0] - c["pivot"][0]), float(q[1] - c["pivot"][1])
            r = np.hypot(dx, dy)
            h = float(q[2]) - 40.0 * r / float(c["d"]) - float(c["pivot"][2])
            if r >= 25 and s * r > h + 1e-2:
                verdict = "blocked %.4f %.4f" % (r, h)
                break
        print("%.9g %s" % (float(result), verdict))


def point_triangle_distance(points, a, b, c):
    """Distances from points (n x 3) to the triangle a, b, c."""
    ab, ac = b - a, c - a
    n = np.cross(ab, ac)
    n = n / np.linalg.norm(n)
    rel = points - a
    dist_plane = rel @ n
    proj = points - np.outer(dist_plane, n)
    v2 = proj - a
    d00, d01, d11 = ab @ ab, ab @ ac, ac @ ac
    d20, d21 = v2 @ ab, v2 @ ac
    den = d00 * d11 - d01 * d01
    v = (d11 * d20 - d01 * d21) / den
    w = (d00 * d21 - d01 * d20) / den
    inside = (v >= 0) & (w >= 0) & (v + w <= 1)
    best = np.where(inside, np.abs(dist_plane), np.inf)
    for p0, p1 in ((a, b), (b, c), (c, a)):
        e = p1 - p0
        t = np.clip(((points - p0) @ e) / (e @ e), 0, 1)
        closest = p0 + np.outer(t, e)
        best = np.minimum(best, np.linalg.norm(points - closest, axis=1))
    return best


def sphere(path):
    cases, current = [], None
    for line in open(path):
        w = line.split()
        if w[0] == "case":
            current = {"eye": np.array([float(v) for v in w[1:4]]), "radius": float(w[4]), "tris": []}
            cases.append(current)
        else:
            v = np.array([float(x) for x in w[1:]]).reshape(3, 3)
            current["tris"].append(v)
    for c in cases:
        eye, radius = c["eye"], c["radius"]
        if not c["tris"]:
            print("none")
            continue
        # Above the highest corner by the radius nothing can touch: start
        # there (the 10000-unit start is far above) and step down to the eye.
        top = min(t[:, 2].min() for t in c["tris"]) - radius - 1.0
        top = max(top, eye[2] - 10000.0)
        if top > eye[2]:
            print("none")
            continue
        def first_touch(zs):
            points = np.column_stack([np.full(zs.shape, eye[0]), np.full(zs.shape, eye[1]), zs])
            dist = np.full(zs.shape, np.inf)
            for t in c["tris"]:
                dist = np.minimum(dist, point_triangle_distance(points, t[0], t[1], t[2]))
            touching = np.nonzero(dist <= radius)[0]
            return touching[0] if touching.size else None

        # Once touching, a sphere going down into a height field stays in
        # touch: a 1-unit pass finds the step, the 0.01-unit pass the height.
        coarse = np.arange(top, eye[2] + 1.0, 1.0)
        coarse = np.minimum(coarse, eye[2])
        k = first_touch(coarse)
        if k is None:
            print("none")
            continue
        start = coarse[k - 1] if k > 0 else top
        fine = np.append(np.arange(start, coarse[k], 0.01), coarse[k])
        j = first_touch(fine)
        print("%.4f" % fine[j])


{"pitch": pitch, "sphere": sphere}[sys.argv[1]](sys.argv[2])
