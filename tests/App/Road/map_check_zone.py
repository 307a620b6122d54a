"""The zone of map 900001 in the map view's pictures (called by
map_check.py with its context).

The world's zone (world.py WORLD_ZONE_*) grows tufts as ground cover and a
level-1 population of the cube. What it should grow comes from the Python
model of the population (tests/Engine/Map/zone_population_model.py) over
the zone as the expansion stores it (zones.py: the tree and the coverage
mask) and the world's terrain, in the five windows the start camera's first
update sets (a jump: level L centred on the camera's cell >> L, level 0 on
the cell taken down to a multiple of 4; half sides 24, 24, 20, 17, 11).

The program logs, at the captured frame, every zone instance and every tuft
of every cluster it put in the frame's draw list ("map view: zone instance
..." and "map view: zone tuft ... cluster cx cy"). Checks:
- every instance and tuft the model grows lies in view (so that all are
  drawn), and the frame draws exactly those: the same levels, positions
  (float32, exactly) and models, at the terrain's altitude, fully opaque;
  each tuft in the cluster of its 4 x 4 block of level-0 cells;
- every pixel near the zone that differs from the ground lies inside a
  tuft's two projected quads or a cube's silhouette (2 pixels of margin);
- each drawn cluster shows some of its tufts, and each cube some of its
  pixels, where no prop hides them.
"""
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
WORLDGEN = os.path.join(HERE, "..", "..", "worldgen")
MODEL_DIR = os.path.join(HERE, "..", "..", "Engine", "Map")
MARGIN = 2
NEAR = 8           # pixels around the zone's shapes where other pixels are compared
TOLERANCE = 4      # a tuft or cube pixel differs from the ground by more
# Half window sides at detail 1 and cell sizes of levels 0..4.
HALF_WINDOWS = (24, 24, 20, 17, 11)
CELL = 96
F = np.float32


def modules():
    for path in (WORLDGEN, MODEL_DIR):
        if path not in sys.path:
            sys.path.insert(0, path)
    import clusters
    import world
    import zones
    import zone_population_model
    return world, zones, clusters, zone_population_model


def level_of_size(size):
    for level in range(4):
        if F(9.6) * F(1 << level) > F(size):
            return level
    return 4


def windows(rect, eye):
    """The five level windows after the first update from the eye."""
    cx, cy = int(np.floor(F(eye[0]) / F(CELL))), int(np.floor(F(eye[1]) / F(CELL)))
    out = []
    for level in range(5):
        s = float(CELL << level)
        bounds = [int(round(v / s)) for v in rect]
        if level == 0:
            vx, vy = cx & ~3, cy & ~3
        else:
            vx, vy = cx >> level, cy >> level
        c = HALF_WINDOWS[level]
        w = [max(vx - c, bounds[0]), max(vy - c, bounds[1]), min(vx + c, bounds[2]), min(vy + c, bounds[3])]
        out.append(w if w[0] < w[2] and w[1] < w[3] else [0, 0, 0, 0])
    return out


def grown_instances(ctx):
    """The model's instances: [(level, model index, x, y, z, forward, up,
    scale, cell)] in cell order, levels 4 down to 0; cell (x, y) of its
    level (an instance may stand past its cell's border by its jitter)."""
    world, zones, _, model = modules()
    rect = world.WORLD_CHUNKS[0][1]["rect"]
    defs, zs, _ = world.world_zone_parts()
    shape = world.world_terrain_shape()
    flat = int(world.GROUND_Z)
    heights = [[int(c), int(r), float(shape.heights[r, c])] for r in range(shape.heights.shape[0])
               for c in range(shape.heights.shape[1]) if shape.heights[r, c] != flat]
    scene = {"rect": list(rect), "columns": shape.heights.shape[1] - 1, "rows": shape.heights.shape[0] - 1,
             "ground": float(flat), "altitude": float(world.GROUND_Z), "heights": heights,
             "windows": windows(rect, ctx.eye), "nodes": [], "zones": [], "defs": []}
    for d in defs:
        scene["defs"].append({"entries": [{
            "size": e.size, "clearance": e.clearance, "density": e.density, "sv": e.scale_variation,
            "noise": e.noise, "level": level_of_size(e.size), "choices": [m[0] for m in e.models],
            "flags": [m[1] for m in e.models]} for e in d.entries]})
    ids = [d.id for d in defs]
    for z in zs:
        root = len(scene["nodes"])
        nodes = zones.build_tree(z.vertices)
        scene["nodes"] += [[float(v) for v in n[:4]] + [n[4] + root if n[4] >= 0 else -1,
                                                      n[5] + root if n[5] >= 0 else -1] for n in nodes]
        box, bits = zones.zone_mask(z.vertices, rect)
        scene["zones"].append({"seed": z.seed, "height": float(round(z.height())), "def": ids.index(z.def_id),
                               "root": root, "mask": list(box), "bytes": list(bits),
                               "vertices": [list(v) for v in z.vertices]})
    out = []
    for cell in model.Model(scene).run():
        for i in cell["inst"]:
            out.append((cell["level"], i[1], F(i[2]), F(i[3]), float(i[4]), i[5:8], i[8:11], float(i[11]),
                        (cell["x"], cell["y"])))
    return out


def placement(forward, up, scale, position):
    f, u = np.array(forward, dtype=np.float64), np.array(up, dtype=np.float64)
    c = np.cross(f, u)
    rows = np.array([[-c[0], c[1], -c[2]], [-f[0], f[1], -f[2]], [-u[0], u[1], -u[2]]])
    return rows * scale, np.array(position, dtype=np.float64)


def outline(mask, points):
    """The pixels a closed polygon's edges pass through: a quad seen edge
    on fills no pixel centre, yet the rasteriser draws its sliver."""
    h, w = mask.shape
    for a, b in zip(points, np.roll(points, -1, axis=0)):
        n = int(np.ceil(np.abs(b - a).max())) * 2 + 2
        t = np.linspace(0.0, 1.0, n)[:, None]
        p = np.floor(a + (b - a) * t).astype(np.int64)
        ok = (p[:, 0] >= 0) & (p[:, 0] < w) & (p[:, 1] >= 0) & (p[:, 1] < h)
        mask[p[ok, 1], p[ok, 0]] = True


def shape_masks(ctx, instances):
    """(per instance: its mask; the pixels of every tuft; of every cube),
    each unmargined."""
    world, _, clusters, _ = modules()
    verts, indices = clusters.tuft_geometry()
    tuft = np.array([v[:3] for v in verts], dtype=np.float64)
    half = 16.0  # the cube's half side (world_900010.json "half")
    corners = np.array([(x, y, z) for x in (-half, half) for y in (-half, half) for z in (-half, half)])
    faces = [(0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 5, 4), (2, 3, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5)]
    height, width = ctx.size[1], ctx.size[0]
    masks, tufts, cubes = [], np.zeros((height, width), dtype=bool), np.zeros((height, width), dtype=bool)
    for level, _, x, y, z, forward, up, scale, _ in instances:
        rows, p = placement(forward, up, scale, (x, y, z))
        mask = np.zeros((height, width), dtype=bool)
        if level == 0:
            pix, _ = ctx.project(tuft @ rows.T + p)
            for k in range(0, len(indices), 3):
                ctx.fill(mask, pix[indices[k:k + 3]])
                outline(mask, pix[indices[k:k + 3]])
            tufts |= mask
        else:
            pix, _ = ctx.project(corners @ rows.T + p)
            for a, b, c, d in faces:
                ctx.fill(mask, pix[[a, b, c]])
                ctx.fill(mask, pix[[a, c, d]])
            cubes |= mask
        masks.append(mask)
    return masks, tufts, cubes


_cache = {}


def scene_of(ctx):
    if "instances" not in _cache:
        instances = grown_instances(ctx)
        _cache["instances"] = instances
        _cache["shapes"] = shape_masks(ctx, instances)
    return _cache["instances"], _cache["shapes"]


def covers(ctx):
    _, (_, tufts, cubes) = scene_of(ctx)
    return ctx.grow(tufts | cubes, MARGIN)


LINE = re.compile(r"map view: zone (instance level (\d+)|tuft) model (\d+) at (\S+) (\S+) (\S+) alpha (\S+)"
                  r"(?: models (\d+)| cluster (\S+) (\S+))")


def drawn(log):
    """[(level, model, x, y, z, alpha, cluster or None)] of the log's zone
    lines, and the summary's two counts (None without one)."""
    m = re.search(r"map view: zones drew (\d+) instances and (\d+) tufts", log)
    out = []
    for g in LINE.finditer(log):
        level = int(g.group(2)) if g.group(2) else 0
        cluster = (float(g.group(9)), float(g.group(10))) if g.group(9) else None
        out.append((level, int(g.group(3)), F(g.group(4)), F(g.group(5)), float(g.group(6)), float(g.group(7)),
                    cluster))
    return out, (tuple(int(v) for v in m.groups()) if m else None)


def check_map(ctx):
    instances, (masks, tufts, cubes) = scene_of(ctx)
    height, width = ctx.size[1], ctx.size[0]
    want_cubes = [i for i in instances if i[0] > 0]
    want_tufts = [i for i in instances if i[0] == 0]
    if not ctx.check(want_cubes and want_tufts, "zone: the model grows %d cubes and %d tufts in the windows"
                     % (len(want_cubes), len(want_tufts))):
        return
    # Every shape lies inside the picture, so all must be drawn.
    inside = all(m.any() and not (m[0].any() or m[-1].any() or m[:, 0].any() or m[:, -1].any()) for m in masks)
    ctx.check(inside, "zone: every instance the model grows lies inside the picture")

    for k, log in enumerate(ctx.logs[:1] if ctx.logs[0] is ctx.logs[1] else ctx.logs):
        frame = (60, 90)[k]
        got, counts = drawn(log)
        if not ctx.check(counts is not None, "zone: frame %d logged what the zones drew" % frame):
            continue
        got_cubes = [g for g in got if g[0] > 0]
        got_tufts = [g for g in got if g[0] == 0]
        ctx.check(counts == (len(got_cubes), len(got_tufts)),
                  "zone: frame %d lists the %s instances and tufts it counts (%d, %d)"
                  % (frame, counts, len(got_cubes), len(got_tufts)))

        def key(i):
            return (i[0], i[1], float(i[2]), float(i[3]))
        missing = sorted(set(map(key, want_cubes + want_tufts)) - set(map(key, got)))
        extra = sorted(set(map(key, got)) - set(map(key, want_cubes + want_tufts)))
        ctx.check(not missing and not extra and len(got) == len(instances),
                  "zone: frame %d draws exactly the %d cubes and %d tufts the model grows (%d drawn; missing %s; "
                  "extra %s)" % (frame, len(want_cubes), len(want_tufts), len(got), missing[:3], extra[:3]))
        want_z = {key(i): i[4] for i in instances}
        off_z = [g for g in got if key(g) in want_z and abs(g[4] - want_z[key(g)]) > 0.01]
        ctx.check(not off_z, "zone: frame %d, every instance stands at the terrain's altitude (%s)"
                  % (frame, off_z[:3]))
        ctx.check(all(g[5] == 1.0 for g in got), "zone: frame %d, every instance and cluster is opaque (alpha 1)"
                  % frame)
        # A tuft's cluster is its cell's 4 x 4 block: centre = corner + 192.
        centre = {key(i): ((i[8][0] >> 2) * 384.0 + 192.0, (i[8][1] >> 2) * 384.0 + 192.0) for i in want_tufts}
        blocks = [g for g in got_tufts if centre.get(key(g), g[6]) != g[6]]
        ctx.check(not blocks, "zone: frame %d, each tuft is drawn in the cluster of its cell's 4 x 4 block (%s)"
                  % (frame, blocks[:3]))

    # Pixels: what differs from the ground near the zone lies inside the
    # shapes; where no prop hides them, the tufts and cubes show.
    first = ctx.pictures[0]
    differs = np.any(np.abs(first - ctx.ground_rgb) > TOLERANCE, axis=2)
    known = ctx.flat_ground & ~ctx.props_only
    near = ctx.grow(tufts | cubes, NEAR) & known
    stray = near & differs & ~ctx.grow(tufts | cubes, MARGIN)
    ctx.check(near.sum() > 0 and not stray.any(),
              "zone: every pixel near the zone that differs from the ground lies inside a tuft's quads or a cube "
              "(%d of %d near pixels outside, at %s)" % (int(stray.sum()), int(near.sum()),
                                                        [(int(r), int(c)) for r, c in zip(*np.nonzero(stray))][:4]))
    shown_cubes = 0
    for (level, *_), mask in zip(instances, masks):
        if level > 0:
            inset = ctx.shrink(mask, MARGIN) & ~ctx.grow(ctx.props_only, MARGIN)
            shown_cubes += bool((inset & differs).any()) or not inset.any()
    ctx.check(shown_cubes == len(want_cubes), "zone: every cube shows where no prop hides it (%d of %d)"
              % (shown_cubes, len(want_cubes)))
    by_block = {}
    for (level, *_, cell), mask in zip(instances, masks):
        if level == 0:
            b = (cell[0] >> 2, cell[1] >> 2)
            by_block[b] = by_block.get(b, np.zeros((height, width), dtype=bool)) | mask
    shown = [b for b, m in by_block.items() if (m & ~ctx.grow(ctx.props_only, MARGIN) & differs).any()]
    ctx.check(len(shown) == len(by_block), "zone: every cluster shows tufts (%d of %d: %s)"
              % (len(shown), len(by_block), sorted(by_block)))
    print("   zone: %d tuft pixels and %d cube pixels differ from the ground"
          % (int((differs & tufts).sum()), int((differs & cubes & ~tufts).sum())), file=sys.stderr)
