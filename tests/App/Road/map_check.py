#!/usr/bin/env python3
"""Checks two pictures of Vd's map view of the synthetic world's map 900001
(frames 60 and 90 of `Vd -map=900001`) with numpy.

Each prop of the map (models/world_props.json of the generator: model,
position, up, forward, scale) is placed by the placement rows of a model
instance: with c = forward x up, the rows (-c.x, c.y, -c.z, p.x),
(-f.x, f.y, -f.z, p.y), (-u.x, u.y, -u.z, p.z), then the uniform scale. The
scene's view and projection rows come from the program's capture line
("map view: clear C light ... view 12 numbers projection 12 numbers"): a
world point goes to the camera by the view rows, to (x', y', w') by the
projection rows, and to the pixel ((x'/w' + 1) / 2 W, (1 - y'/w') / 2 H).

The cubes (900010 of half size 16, 900012 of half size 24) are their twelve
triangles; the strip (900011) its two quads, the lower one turned about the
pivot (0, 0, -40) by its rotation keys: since the props' clock runs at
their own rates, the strip's region is the union of its silhouettes over
the whole loop, and its upper quad (on the still bone) the part always
covered.

Checks, with a 2-pixel margin around every silhouette:
- every pixel outside every silhouette shows one colour (the map's ground
  or the clear colour), the same in both pictures;
- inside each prop's silhouette every pixel differs from that colour, and
  each face of a cube turned to the camera shows one colour (within 2 a
  channel);
- that colour is the model's: its materials are unlit (light factor 1) and
  its part colour white, so an opaque model shows its one-colour texture's
  texel, and an additive one (the world's cube and strip) the texel added
  to what lies behind, each channel at most 255 (within 2 a channel);
  where two silhouettes overlap (the nearer prop hides the other), neither
  is checked;
- frame 90 differs from frame 60 only inside the strip's region.

Usage: map_check.py WORLD_DIR PNG60 LOG60 PNG90 LOG90
Prints "ok   what" or "FAIL what" a line on standard error; exit status 1
when any failed."""
import json
import os
import re
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "Engine", "Mdl"))
import mdl_pixel_model as strip_model  # noqa: E402

f32 = np.float32
MARGIN = 2
CUBE_FACES = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, -1, 0), (0, 0, 1)),
              ((0, 1, 0), (-1, 0, 0), (0, 0, 1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
              ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1
    return ok


def scene(log):
    """The view and projection rows (3 x 4 each) of the capture line."""
    m = re.search(r"map view: clear ([0-9a-f]{8}) .*? view ((?:\S+ ){12})projection((?: \S+){12})", log)
    if not m:
        return None
    view = np.array([float(v) for v in m.group(2).split()], dtype=np.float64).reshape(3, 4)
    proj = np.array([float(v) for v in m.group(3).split()], dtype=np.float64).reshape(3, 4)
    return int(m.group(1), 16), view, proj


def placement(prop):
    p, f, u = (np.array(prop[k], dtype=np.float64) for k in ("position", "forward", "up"))
    c = np.cross(f, u)
    rows = np.array([[-c[0], c[1], -c[2]], [-f[0], f[1], -f[2]], [-u[0], u[1], -u[2]]])
    return rows * prop["scale"], p


def project(points, view, proj, width, height):
    """World points (n x 3) to pixels (n x 2) and camera depth."""
    q = points @ view[:, :3].T + view[:, 3]
    c = q @ proj[:, :3].T + proj[:, 3]
    x, y = c[:, 0] / c[:, 2], c[:, 1] / c[:, 2]
    return np.stack([(x + 1) / 2 * width, (1 - y) / 2 * height], axis=1), q[:, 2]


def fill(mask, tri):
    """Pixels whose centre lies inside the triangle (pixels x 3 x 2)."""
    h, w = mask.shape
    (ax, ay), (bx, by), (cx_, cy_) = tri
    x0, x1 = max(int(np.floor(min(ax, bx, cx_))), 0), min(int(np.ceil(max(ax, bx, cx_))) + 1, w)
    y0, y1 = max(int(np.floor(min(ay, by, cy_))), 0), min(int(np.ceil(max(ay, by, cy_))) + 1, h)
    if x0 >= x1 or y0 >= y1:
        return
    ys, xs = np.mgrid[y0:y1, x0:x1]
    px, py = xs + 0.5, ys + 0.5
    e0 = (bx - ax) * (py - ay) - (by - ay) * (px - ax)
    e1 = (cx_ - bx) * (py - by) - (cy_ - by) * (px - bx)
    e2 = (ax - cx_) * (py - cy_) - (ay - cy_) * (px - cx_)
    inside = ((e0 >= 0) & (e1 >= 0) & (e2 >= 0)) | ((e0 <= 0) & (e1 <= 0) & (e2 <= 0))
    mask[y0:y1, x0:x1] |= inside


def grow(mask, n):
    out = mask.copy()
    for _ in range(n):
        p = np.pad(out, 1)
        out = p[1:-1, 1:-1] | p[:-2, 1:-1] | p[2:, 1:-1] | p[1:-1, :-2] | p[1:-1, 2:]
    return out


def shrink(mask, n):
    return ~grow(~mask, n)


def cube_faces(prop, half, view, proj, size, eye):
    """(mask, front) per face of a placed cube."""
    rows, p = placement(prop)
    out = []
    for n, s, t in CUBE_FACES:
        corners = [np.array([half * (n[k] + su * s[k] + sv * t[k]) for k in range(3)])
                   for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
        world = np.array([rows @ c + p for c in corners])
        normal = rows @ np.array(n, dtype=np.float64)
        front = float(normal @ (eye - world.mean(axis=0))) > 0
        pix, _ = project(world, view, proj, *size)
        mask = np.zeros((size[1], size[0]), dtype=bool)
        fill(mask, pix[[0, 1, 2]])
        fill(mask, pix[[0, 2, 3]])
        out.append((mask, front))
    return out


def strip_masks(prop, desc, view, proj, size):
    """(the upper quad, the union over the loop) of the placed strip."""
    rows, p = placement(prop)
    top = [np.array(v, dtype=np.float64) for v in [(-8, 0, 0), (8, 0, 0), (-8, 0, -40), (8, 0, -40)]]
    keys = [np.array(k, dtype=f32) for k in desc["rotation_keys"]]
    times = desc["rotation_times"]
    pivot = np.array([0, 0, -40], dtype=f32)

    def quad(points):
        world = np.array([rows @ v + p for v in points])
        pix, _ = project(world, view, proj, *size)
        mask = np.zeros((size[1], size[0]), dtype=bool)
        fill(mask, pix[[0, 1, 3]])
        fill(mask, pix[[0, 3, 2]])
        return mask

    upper = quad(top)
    region = upper.copy()
    for t in range(0, times[-1] + 1, 500):
        s = max(i for i in range(len(times) - 1) if times[i] <= t) if t < times[-1] else len(times) - 2
        u = min(max((t - times[s]) / (times[s + 1] - times[s]), 0.0), 1.0)
        bone = strip_model.rows(strip_model.nlerp(keys[s], keys[s + 1], f32(u)), pivot)
        low = []
        for v in [(-8, 0, -40), (8, 0, -40), (-8, 0, -80), (8, 0, -80)]:
            q = np.array(v, dtype=f32) - pivot
            low.append((bone[:, :3] @ q + bone[:, 3]).astype(np.float64))
        region |= quad(low)
    return upper, region


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    world = argv[1]
    pictures = [np.asarray(Image.open(argv[k]).convert("RGB")).astype(np.int32) for k in (2, 4)]
    logs = [open(argv[k], errors="replace").read() for k in (3, 5)]
    scenes = [scene(text) for text in logs]
    if not check(all(scenes), "both runs logged the scene's camera"):
        return 1
    check(pictures[0].shape == pictures[1].shape, "the pictures have one size %s" % (pictures[0].shape[:2],))
    _, view, proj = scenes[0]
    check(np.array_equal(view, scenes[1][1]) and np.array_equal(proj, scenes[1][2]), "both frames from one camera")
    height, width = pictures[0].shape[:2]
    size = (width, height)
    # The eye: the view rows' inverse applied to the origin.
    eye = -view[:, :3].T @ view[:, 3]

    props = json.load(open(os.path.join(world, "models", "world_props.json")))
    descs = {}
    everything = np.zeros((height, width), dtype=bool)
    bodies = []  # (name, inset mask, faces [(inset mask)], description, texel, silhouette)
    strip_region = None
    strip_index = None
    for n, prop in enumerate(props):
        model = prop["model"]
        desc = descs.setdefault(model, json.load(open(os.path.join(world, "models", "world_%d.json" % model))))
        name = "prop %d (model %d)" % (n, model)
        texel = np.array(strip_model.tga_texel(os.path.join(world, str(desc["texture"]))))
        if "rotation_keys" in desc:
            upper, region = strip_masks(prop, desc, view, proj, size)
            everything |= region
            strip_region = region if strip_region is None else strip_region | region
            strip_index = len(bodies)
            bodies.append((name + " upper quad", shrink(upper, MARGIN), [], desc, texel, region))
        else:
            faces = cube_faces(prop, desc["extent.0"][0], view, proj, size, eye)
            body = np.zeros_like(everything)
            for mask, _ in faces:
                body |= mask
            everything |= body
            bodies.append((name, shrink(body, MARGIN), [shrink(m, MARGIN) for m, front in faces if front], desc,
                           texel, body))
    outside = ~grow(everything, MARGIN)
    check(outside.sum() > width * height // 2, "the props cover less than half the picture (%d pixels outside)"
          % int(outside.sum()))

    # Every pixel outside the props: one colour, the same in both frames.
    first = pictures[0]
    colours, counts = np.unique(first[outside].reshape(-1, 3), axis=0, return_counts=True)
    background = colours[np.argmax(counts)]
    for k, picture in enumerate(pictures):
        off = outside & np.any(picture != background, axis=2)
        where = list(zip(*np.nonzero(off)))[:5]
        check(not off.any(), "frame %s: every pixel 2 pixels outside every prop is %s (%d differ, at %s)"
              % ((60, 90)[k], tuple(int(v) for v in background), int(off.sum()), where))

    # Each prop drawn over its silhouette; each face turned to the camera in
    # one colour. Where two silhouettes overlap the nearer prop hides the
    # other, which the silhouettes alone do not tell: those pixels (and 2
    # around them) are left out of both.
    grown = [grow(b[5], MARGIN) for b in bodies]
    unseen = set()
    for n, (name, inset, faces, desc, texel, _) in enumerate(bodies):
        others = np.zeros_like(everything)
        for m, g in enumerate(grown):
            if m != n:
                others |= g
        if not check(inset.any(), "%s lies inside the picture" % name):
            continue
        inset = inset & ~others
        faces = [face & ~others for face in faces]
        want = texel if desc.get("blend") == "opaque" else np.minimum(background + texel, 255)
        off = inset & np.any(np.abs(first - want) > 2, axis=2)
        check(not off.any(), "%s: its pixels show %s, the texel %s %s (%d of %d differ, at %s)"
              % (name, tuple(int(v) for v in want), tuple(int(v) for v in texel),
                 "alone" if desc.get("blend") == "opaque" else "added to the ground", int(off.sum()),
                 int(inset.sum()), list(zip(*np.nonzero(off)))[:3]))
        if np.array_equal(want, background):
            # An additive prop over ground that is already white adds
            # nothing: drawn or not, its pixels are the ground's.
            print("%s: its colour is the ground's %s, so whether it is drawn cannot be seen"
                  % (name, tuple(int(v) for v in background)), file=sys.stderr)
            unseen.add(n)
        else:
            same = np.all(first == background, axis=2) & inset
            check(not same.any(), "%s: every pixel inside it is drawn (%d of %d show the background)"
                  % (name, int(same.sum()), int(inset.sum())))
        for k, face in enumerate(faces):
            if not face.any():
                continue
            pixels = first[face]
            median = np.median(pixels, axis=0)
            spread = int(np.max(np.abs(pixels - median)))
            check(spread <= 2, "%s: face %d in one colour %s (largest difference %d)"
                  % (name, k, tuple(int(v) for v in median), spread))

    # The strip alone moves.
    changed = np.any(pictures[0] != pictures[1], axis=2)
    if strip_region is not None:
        stray = changed & ~grow(strip_region, MARGIN)
        check(not stray.any(), "frame 90 differs from frame 60 only inside the strip's region (%d pixels outside, "
              "at %s)" % (int(stray.sum()), list(zip(*np.nonzero(stray)))[:5]))
        if strip_index in unseen:
            print("the strip's colour is the ground's: its movement cannot be seen", file=sys.stderr)
        else:
            check(changed.any(), "the strip moved between frames 60 and 90 (%d pixels)" % int(changed.sum()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
