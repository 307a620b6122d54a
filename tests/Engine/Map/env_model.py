"""Models of the environment tests, written from the descriptions of the
polygon tests, the Environment chunk and the environment blend (never from
the C++ code). Usage: env_model.py <mode> <folder>; each mode writes its
cases into the folder.

  polygon  polygons.txt: random simple (star-shaped) polygons in both
           windings and random points, with the crossing-number answer;
           points whose side value for a crossed edge lies within 2 of 0
           (the truncation's zone) or within 1 unit of an edge are left out.
  chunk    chunkN.bin / .names / .expect: chunks from the generator with
           the records an import makes of them; badN.bin / .names: chunks the
           import must refuse; builtin.expect: the built-in default.
  blend    blend.bin / .names: a random environment over a 16384-unit map;
           blend.expect: per target point (one update each, 0.1 s apart) the
           blended record, the cloud and sky weight lists and the model wind.
"""
import math
import os
import random
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
import environment as env  # noqa: E402

NO = env.NO_NAME


# ---------------------------------------------------------------------------
# Polygons.
# ---------------------------------------------------------------------------
def star_polygon(rng, cx, cy, rmin, rmax, n):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    return [(env.f32(cx + r * math.cos(a)), env.f32(cy + r * math.sin(a)))
            for a, r in ((a, rng.uniform(rmin, rmax)) for a in angles)]


def crossing_inside(p, poly):
    inside = False
    n = len(poly)
    for i in range(n):
        (ax, ay), (bx, by) = poly[i], poly[(i + 1) % n]
        if (ay > p[1]) != (by > p[1]):
            x = ax + (p[1] - ay) * (bx - ax) / (by - ay)
            if p[0] < x:
                inside = not inside
    return inside


def segment_distance_sq(p, a, b):
    ex, ey = b[0] - a[0], b[1] - a[1]
    length = ex * ex + ey * ey
    t = ((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / length if length > 0 else 0.0
    t = min(1.0, max(0.0, t))
    dx, dy = a[0] + t * ex - p[0], a[1] + t * ey - p[1]
    return dx * dx + dy * dy


def near_edge(p, poly):
    """Within the truncation's zone of an edge the point crosses, or within
    1 unit of any edge."""
    n = len(poly)
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        if segment_distance_sq(p, a, b) < 1.0:
            return True
        if min(a[1], b[1]) <= p[1] <= max(a[1], b[1]):
            side = (p[1] - a[1]) * (b[0] - a[0]) - (b[1] - a[1]) * (p[0] - a[0])
            if abs(side) < 2.0:
                return True
    return False


def polygons(folder):
    rng = random.Random(81135)
    with open(os.path.join(folder, "polygons.txt"), "w") as f:
        for k in range(120):
            n = rng.randint(3, 14)
            poly = star_polygon(rng, rng.uniform(-500, 500), rng.uniform(-500, 500), 5.0, rng.uniform(20, 400), n)
            if k % 2:
                poly.reverse()
            f.write("P %d %s\n" % (len(poly), " ".join("%.9g %.9g" % xy for xy in poly)))
            xs = [x for x, _ in poly]
            ys = [y for _, y in poly]
            written = 0
            while written < 60:
                p = (env.f32(rng.uniform(min(xs) - 20, max(xs) + 20)), env.f32(rng.uniform(min(ys) - 20, max(ys) + 20)))
                if near_edge(p, poly):
                    continue
                f.write("Q %.9g %.9g %d\n" % (p[0], p[1], 1 if crossing_inside(p, poly) else 0))
                written += 1


# ---------------------------------------------------------------------------
# Chunks.
# ---------------------------------------------------------------------------
NAMES = ["sky_blue.tga", "cloud_a.tga", "Cloud_B.tga", "sun.tga", "water.tga", "bump.tga", "extra.dat",
         "CLOUD_A.TGA"]  # the last equals the second without case


def tables(rng=None):
    return [
        [(0, 0, 0, 0, 0, NO), (128, 64, 2400, 16, 200, 1), (255, 0, 0, 255, 1, 7)],
        [(0, 0, 0, (0, 0, 0)), (10, 200, 30, (1, 2, 3))],
        [((1, 2, 3), 100, 200, -5, 7), ((50, 60, 70), 2000, 9000, -1500, 2500), ((9, 8, 7), 0xFFFFFFFF, 1, -2**31,
                                                                                 2**31 - 1)],
        [((10, 20, 30), 40, (50, 60, 70), 80), ((255, 255, 255), 255, (0, 0, 0), 0)],
        [(NO,), (6,)],
        [(0, NO, NO, NO, NO, 0, 0, 0, 0, 0), (255, 0, 1, 2, 3, 128, 0xFFFF, 0x4000, 64, 200),
         (1, 0, 7, NO, NO, 1, 32768, 32768, 255, 9)],
        [(0, 0, (0.0,) * 10, (0, 0, 0, 0), (0, 0, 0, 0), NO, NO),
         (3, 0xFFFFFFFF, (-25.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 0.25, 7.5, 0.125), (1, 2, 3, 4), (5, 6, 7, 8), 4, 5)],
        [(0, 0, 0, 0), (64, 65, 128, 255), (255, 64, 1, 7)],
    ]


def chunk_cases():
    """(description, wide sky, polygons) of the chunks that import."""
    regions = [
        ((0, 0, 2, 0, 0, 0, 0, 0), 1000, -2000, 100, 900),   # fog only
        ((1, 1, 1, 1, 1, 1, 1, 1), -3, 4, 0, 5),             # every group
        ((2, 0, 0, 0, 0, 2, 0, 2), 0, 0, 300, 300),          # equal radii
        ((0, 0, 0, 0, 0, 0, 0, 0), 5, 5, 10, 20),            # sets nothing
    ]
    tags = [(7, 0, 1), (9, 0xFFFF, 0), (12, 2, 0), (13, 2, 1)]
    base = {"tables": tables(), "default": ((1, 1, 1, 1, 1, 1, 1, 1), 32), "regions": regions, "tags": tags}
    polys = [(3, [(0.0, 0.0), (100.0, 0.0)]), (1, []), (3, [(100.0, 50.0), (0.0, 50.0)]), (0, [(3.5, -1.25)])]
    return [
        (base, False, None),
        (base, True, None),
        (dict(base, default=((0, 0, 0, 0, 0, 0, 0, 0), 255)), True, polys),
        ({"tables": tables(), "default": ((2, 1, 2, 1, 1, 2, 1, 2), 0), "regions": [], "tags": []}, False, []),
    ]


def bad_cases():
    """Chunks the import refuses, each with the name list it gets."""
    good = {"tables": tables(), "default": ((1, 1, 1, 1, 1, 1, 1, 1), 32),
            "regions": [((0, 0, 2, 0, 0, 0, 0, 0), 0, 0, 1, 2)], "tags": [(1, 0, 1)]}
    out = []

    def add(names=NAMES, **kw):
        args = dict(tables=good["tables"], default=good["default"], regions=good["regions"], tags=good["tags"])
        args.update(kw)
        out.append((env.environment_chunk(**args), names))

    add(magic=0x92991031)
    add(version=17)
    add(skip_tag=11)                                   # tagged environments missing
    add(skip_tag=3)
    add(end=False)
    add(tags=[(1, 1, 1)])                              # a tag of a region that does not exist
    add(polygons=[(1, [(0.0, 0.0)])])                  # a polygon of a region that does not exist
    add(default=((1, 1, 1, 1, 1, 1, 1, 3), 0))        # a wind index past its table
    add(regions=[((0, 0, 3, 0, 0, 0, 0, 0), 0, 0, 1, 2)])  # a region's fog index past its table
    add(names=NAMES[:4])                               # the default's water names past the list
    t = tables()
    t[6][1] = (4,) + t[6][1][1:]                       # water kind 4
    add(tables=t)
    whole = env.environment_chunk(**dict(good))
    out.append((whole[:len(whole) - 12], NAMES))       # cut inside the regions
    out.append((whole[:7], NAMES))                     # cut inside the header
    return out


def write_names(path, names):
    with open(path, "w", encoding="utf-8") as f:
        for n in names:
            f.write(n + "\n")


def write_record(f, tag, p):
    f.write(tag + " " + " ".join(v if isinstance(v, str) else "%.9g" % v for v in env.flatten(p)) + "\n")


def chunks(folder):
    for k, (desc, wide, polys) in enumerate(chunk_cases()):
        desc = dict(desc, polygons=polys)
        data = env.environment_chunk(desc["tables"], desc["default"], desc["regions"], desc["tags"], polys,
                                     wide_sky=wide)
        with open(os.path.join(folder, "chunk%d.bin" % k), "wb") as f:
            f.write(data)
        write_names(os.path.join(folder, "chunk%d.names" % k), NAMES)
        rec = env.decode(desc, NAMES, wide_sky=wide)
        with open(os.path.join(folder, "chunk%d.expect" % k), "w") as f:
            write_record(f, "D", rec["default"])
            for r, outline in zip(rec["regions"], rec["outlines"]):
                write_record(f, "R", r)
                f.write("O %d %s\n" % (len(outline), " ".join("%.9g %.9g" % xy for xy in outline)))
            for tag, (index, active) in sorted(rec["tags"].items()):
                f.write("T %d %d %d\n" % (tag, index, active))
    with open(os.path.join(folder, "builtin.expect"), "w") as f:
        write_record(f, "D", env.default_params())
    for k, (data, names) in enumerate(bad_cases()):
        with open(os.path.join(folder, "bad%d.bin" % k), "wb") as f:
            f.write(data)
        write_names(os.path.join(folder, "bad%d.names" % k), names)


# ---------------------------------------------------------------------------
# The blend.
# ---------------------------------------------------------------------------
GROUP_BITS = {"cloud": 0, "post": 1, "fog": 2, "light": 3, "sky": 6, "water": 7, "wind": 8}
BLENDED = {
    "post": ["bloom", "blend", "amount", "tint"],
    "fog": ["colour", "start", "end", "near", "far"],
    "light": ["ambient", "ambient_i", "sun", "sun_i"],
    "sky": ["dome", "haze_offset", "haze_height", "scroll", "sun_size"],
    "water": ["values", "water", "surface"],
    "wind": ["azimuth", "elevation", "gust", "speed"],
}


def region_weight(r, outline, x, y):
    """The weight of a region at (x, y), or None where it does not apply."""
    if not outline:
        d = (x - r["centre"][0]) ** 2 + (y - r["centre"][1]) ** 2
        if d > r["outer_sq"]:
            return None
        if d < r["inner_sq"]:
            return 1.0
        band = r["outer_sq"] - r["inner_sq"]
        return (r["outer_sq"] - d) / band if band > 0 else 0.0
    if not crossing_inside((x, y), outline):
        return None
    if r["inner_sq"] == 0:
        return 1.0
    m = min(segment_distance_sq((x, y), outline[i], outline[(i + 1) % len(outline)]) for i in range(len(outline)))
    return min(1.0, m / r["inner_sq"])


def values_of(group, p):
    out = []
    for k in BLENDED[group]:
        v = p[group][k]
        out.extend(v if isinstance(v, tuple) else (v,))
    return out


def set_values(group, p, vals):
    g = dict(p[group])
    at = 0
    for k in BLENDED[group]:
        v = g[k]
        n = len(v) if isinstance(v, tuple) else 1
        g[k] = tuple(vals[at:at + n]) if isinstance(v, tuple) else vals[at]
        at += n
    # Water values: the level is not blended; it comes from the dominant
    # water region below.
    p[group] = g


def blend(rec, x, y):
    """The blended record, the cloud and sky weight lists."""
    d = rec["default"]
    new = {k: (dict(v) if isinstance(v, dict) else v) for k, v in d.items()}
    acc = {g: [0.0, [0.0] * len(values_of(g, d))] for g in BLENDED}
    lists = {"cloud": {}, "sky": {}}
    total = 0.0
    best = {"cloud": (-1.0, -1), "sky": (-1.0, -1), "water": (-1.0, -1)}
    for i, (r, outline) in enumerate(zip(rec["regions"], rec["outlines"])):
        w = region_weight(r, outline, x, y)
        if w is None or not rec["active"][i]:
            continue
        for g in best:
            if r["flags"] & (1 << GROUP_BITS[g]) and w > best[g][0]:
                best[g] = (w, i)
        for g in lists:
            key = i if r["flags"] & (1 << GROUP_BITS[g]) else -1
            lists[g][key] = lists[g].get(key, 0.0) + w
        total += w
        for g in BLENDED:
            src = r if r["flags"] & (1 << GROUP_BITS[g]) else d
            acc[g][0] += w
            acc[g][1] = [s + w * v for s, v in zip(acc[g][1], values_of(g, src))]
    for g in lists:
        if total >= 1:
            lists[g] = {k: v / total for k, v in lists[g].items()}
        else:
            lists[g][-1] = lists[g].get(-1, 0.0) + 1 - total
    for g in BLENDED:
        weight, sums = acc[g]
        if weight < 1:
            sums = [s + (1 - weight) * v for s, v in zip(sums, values_of(g, d))]
            weight = 1.0
        vals = [s / weight for s in sums]
        if g == "water":
            vals[0] = d["water"]["values"][0]  # the level is the dominant region's, below
        set_values(g, new, vals)

    def dom(g):
        return d if best[g][1] < 0 else rec["regions"][best[g][1]]

    new["cloud"] = dict(dom("cloud")["cloud"])
    new["sky"]["sun"] = dom("sky")["sky"]["sun"]
    w = dom("water")["water"]
    new["water"]["kind"], new["water"]["flags"] = w["kind"], w["flags"]
    new["water"]["values"] = (w["values"][0],) + tuple(new["water"]["values"][1:])
    new["water"]["colour_tex"] = w["colour_tex"] or d["water"]["colour_tex"]
    new["water"]["detail_tex"] = w["detail_tex"] or d["water"]["detail_tex"]
    return new, lists


def model_wind(wind, clock):
    """The wind vector the models get for a wind group at the wind clock
    (float32 seconds), in numpy."""
    t = np.float64(clock)
    s = np.array([np.sin(2.223 * t), np.sin(3.223 * t + 0.1243123)])
    g = s / np.linalg.norm(s)
    az, el = wind["azimuth"], wind["elevation"]
    direction = np.array([np.cos(az) * np.cos(el), np.sin(az) * np.cos(el), np.sin(el)])
    v = direction + wind["gust"] * (np.array([g[0], g[1], 0.0]) - direction)
    n = np.linalg.norm(v)
    return np.zeros(3) if n == 0 else wind["speed"] * v / n


def random_blend_env(rng):
    """Circles without an inner radius and polygons whose inner radius keeps
    their weight below 1 (no two dominant candidates tie); polygons at full
    strength set only groups that have no dominant region."""
    t = tables()
    t[0] = [(0, 0, 0, 0, 0, NO)] + [(rng.randrange(256), rng.randrange(256), rng.randrange(100, 5000),
                                     rng.randrange(256), rng.randrange(256), rng.choice([NO, 1, 2]))
                                    for _ in range(4)]
    t[1] = [(rng.randrange(256), rng.randrange(256), rng.randrange(256),
             tuple(rng.randrange(256) for _ in range(3))) for _ in range(5)]
    t[2] = [(tuple(rng.randrange(256) for _ in range(3)), rng.randrange(20000), rng.randrange(20000),
             rng.randrange(-5000, 5000), rng.randrange(-5000, 5000)) for _ in range(5)]
    t[3] = [(tuple(rng.randrange(256) for _ in range(3)), rng.randrange(256),
             tuple(rng.randrange(256) for _ in range(3)), rng.randrange(256)) for _ in range(5)]
    t[5] = [(rng.randrange(256), rng.choice([NO, 0]), NO, NO, rng.choice([NO, 3]), rng.randrange(256),
             rng.randrange(65536), rng.randrange(65536), rng.randrange(256), rng.randrange(256)) for _ in range(5)]
    t[6] = [(rng.randrange(4), rng.randrange(2**32), tuple(rng.uniform(-100, 100) for _ in range(10)),
             tuple(rng.randrange(256) for _ in range(4)), tuple(rng.randrange(256) for _ in range(4)),
             rng.choice([NO, 4]), rng.choice([NO, 5])) for _ in range(5)]
    # Every wind gusts, so the wind is recomputed every frame.
    t[7] = [(rng.randrange(256), rng.randrange(256), rng.randrange(1, 256), rng.randrange(256)) for _ in range(5)]
    regions, polys, tags = [], [], []
    for i in range(40):
        sel = [rng.choice([0, 0, rng.randrange(1, len(t[g]))]) if len(t[g]) > 1 else 0 for g in range(8)]
        cx, cy = rng.randrange(-7000, 7000), rng.randrange(-7000, 7000)
        if i % 3 == 2:
            pts = star_polygon(rng, cx, cy, 200.0, rng.uniform(400, 2500), rng.randint(3, 10))
            full = i % 2 == 0
            if full:
                for g in (0, 5, 6):
                    sel[g] = 0
            regions.append((tuple(sel), cx, cy, 0 if full else 3000, 0))
            polys.append((i, pts))
        else:
            regions.append((tuple(sel), cx, cy, 0, rng.randrange(300, 4000)))
        if i % 5 == 0:
            tags.append((100 + i, i, rng.randrange(2)))
    return {"tables": t, "default": ((1, 1, 1, 1, 1, 1, 1, 1), rng.randrange(256)), "regions": regions,
            "tags": tags, "polygons": polys}


def blends(folder):
    rng = random.Random(81113)
    desc = random_blend_env(rng)
    names = NAMES
    data = env.environment_chunk(desc["tables"], desc["default"], desc["regions"], desc["tags"],
                                 desc["polygons"], wide_sky=True)
    with open(os.path.join(folder, "blend.bin"), "wb") as f:
        f.write(data)
    write_names(os.path.join(folder, "blend.names"), names)
    rec = env.decode(desc, names, wide_sky=True)
    rec["active"] = [True] * len(rec["regions"])
    for tag, (index, active) in rec["tags"].items():
        if index >= 0:
            rec["active"][index] = bool(active)
    clock = np.float32(0)
    elapsed = np.float32(0.1)
    with open(os.path.join(folder, "blend.expect"), "w") as f:
        written = 0
        while written < 300:
            x, y = env.f32(rng.uniform(-8000, 8000)), env.f32(rng.uniform(-8000, 8000))
            if any(o and near_edge((x, y), o) for o in rec["outlines"]):
                continue
            new, lists = blend(rec, x, y)
            clock = np.float32(clock + elapsed)
            wind = model_wind(new["wind"], clock)
            f.write("X %.9g %.9g\n" % (x, y))
            write_record(f, "B", new)
            for g in ("cloud", "sky"):
                f.write("L %s %d %s\n" % (g, len(lists[g]),
                                          " ".join("%d %.9g" % kv for kv in sorted(lists[g].items()))))
            f.write("W %.9g %.9g %.9g\n" % tuple(wind))
            written += 1


def main(argv):
    mode, folder = argv[1], argv[2]
    {"polygon": polygons, "chunk": chunks, "blend": blends}[mode](folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
