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

The map's ground is its terrain: flat at the props' altitude where the
camera looks, one solid terrain texture darkened towards the shadow colour
by the light of its samples (the light texture's alpha is 255 minus the
sample's intensity; terrain_light.py's model of the intensity). On the
default back end (type 3), which reads no material programs, the terrain
draws its layers lit by the device's lights, the environment's: the texel
times min(1, ambient + sun x the sun's height sin(angle)) per channel (the
flat ground faces straight up; the sun's light travels along (cos a, 0,
sin a)), before the shadow colour is laid over it. The Direct3D 8 back end
(type 2) draws the terrain's programs, which take the terrain's own
lighting values in white light, so its texel stays as it is. A pixel's
ray from the eye meets that ground where the picture shows it; rays that
rise above every terrain sample meet the sky dome, whose colour follows the
sky materials' formula: the sky texture lerped to its first cloud texture
by the cloud's alpha, hazed towards the fog colour by f = grey x
skyHazeScale.x + skyHazeScale.y (with haze height 0 the scale is 1e8 and f
is 1 at every vertex grey of at least 1).

Checks, with a 2-pixel margin around every silhouette:
- each run's capture line names the fog the device was given and the
  environment's lighting: the world's default environment's fog colour,
  start and end, and its sun angle, sun and ambient colours and
  intensities (the camera's target lies outside the one region);
- every ground pixel outside the props, nearer than nine tenths of the
  fog's start (no fog there) and over flat samples of one light, shows the
  ground's colour within 2 a channel, in both pictures: a colour between
  the texel of the texture's level 0 and those of its later levels (the
  image library's block coder over the level above: a one-colour texture's
  later levels hold the coder's nearest block, not the colour itself), each
  darkened by the light; the atlas near the eye shows level 0, farther
  ground and its composed DXT1 texture (made from levels 2 to 5) the later
  ones, and the filter blends neighbouring levels;
- every pixel 2 rows above the highest terrain sample's projection shows
  the sky dome's colour within 3 a channel, in both pictures;
- inside each prop's silhouette every pixel differs from what lies behind
  it, and each face of an opaque cube turned to the camera shows one colour
  (within 2 a channel);
- that colour is the model's: its materials are unlit (light factor 1) and
  its part colour white, so an opaque model shows its one-colour texture's
  texel, and an additive one (the world's cube and strip) the texel added
  to the ground's colour behind it, each channel at most 255 (within 3 a
  channel, 2 over the ground's colours); where two silhouettes overlap (the
  nearer prop hides the
  other), neither is checked;
- frame 90 differs from frame 60 only inside the strip's region and where a
  module says something moves on its own (the water's surface).

Then every module map_check_*.py beside this one is imported and its
check_map(ctx) called (ctx: the pictures, logs, camera and the masks above;
see Context), in name order; the pixels a module claims are left out of the
ground and sky checks, and those it covers (what its own models may draw
over, as the zone's tufts and cubes) are treated as props' pixels: left out
of the ground, sky and every other module's claims, and of the props' own
checks (an additive prop over them shows their colour, not the ground's).

Usage: map_check.py WORLD_DIR PNG60 LOG60 [PNG90 LOG90]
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
sys.path.insert(0, os.path.join(HERE, "..", "..", "worldgen"))
import mdl_pixel_model as strip_model  # noqa: E402
import terrain_light  # noqa: E402
import world as world_gen  # noqa: E402

f32 = np.float32
MARGIN = 2
TOLERANCE = 3
# The ground and the additive props over it, against the nearest colour the
# texture's levels allow.
GROUND_TOLERANCE = 2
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


def environment(log):
    """The fog the device was given and the environment's lighting, from the
    capture line: (fog colour, start, end), (sun angle, sun colour bytes,
    sun intensity, ambient colour bytes, ambient intensity)."""
    m = re.search(r"map view: clear [0-9a-f]{8} fog ([0-9a-f]{8}) from (\S+) to (\S+) sun angle (\S+) "
                  r"colour (\d+) (\d+) (\d+) intensity (\S+) ambient (\d+) (\d+) (\d+) intensity (\S+) (?:light|view)", log)
    if not m:
        return None
    g = m.groups()
    return ((int(g[0], 16), float(g[1]), float(g[2])),
            (float(g[3]), tuple(int(v) for v in g[4:7]), float(g[7]), tuple(int(v) for v in g[8:11]), float(g[11])))


def check_environment(logs):
    """Each run's device fog and the environment's lighting are the world's
    default environment's: the camera's target lies outside its one region.
    The device's fog end is the environment's, the high-detail fog scale
    being off."""
    blue, green, red = world_gen.WORLD_FOG
    want_fog = (0xFF000000 | red << 16 | green << 8 | blue, world_gen.WORLD_FOG_START, world_gen.WORLD_FOG_END)
    ambient, ambient_byte, sun, sun_byte = world_gen.WORLD_LIGHTING
    angle = float(f32(world_gen.WORLD_SUN_ANGLE) * f32(2 * np.pi) / f32(256))
    for n, text in enumerate(logs):
        env = environment(text)
        if not check(env is not None, "run %d logged its fog and lights" % n):
            continue
        fog, light = env
        check(fog[0] == want_fog[0] and abs(fog[1] - want_fog[1]) < 1e-3 and abs(fog[2] - want_fog[2]) < 1e-3,
              "run %d: the device was given the default environment's fog %08x from %g to %g (got %08x from %g to %g)"
              % ((n,) + want_fog + fog))
        got = (light[0], light[1], light[2], light[3], light[4])
        want = (angle, tuple(sun), sun_byte / 256, tuple(ambient), ambient_byte / 256)
        check(abs(got[0] - want[0]) < 1e-5 and got[1] == want[1] and abs(got[2] - want[2]) < 1e-5
              and got[3] == want[3] and abs(got[4] - want[4]) < 1e-5,
              "run %d: the environment's lighting is the default's sun and ambient %s (got %s)" % (n, want, got))


def ground_lighting(logs):
    """What the device's lights make of the flat ground's texel (r, g, b
    factors): the environment's sun and ambient on the default back end
    (type 3), nothing on the others (their terrain programs light it
    themselves)."""
    m = re.search(r"graphics back end of type (\d+)", logs[0])
    if not m or int(m.group(1)) != 3:
        return (1.0, 1.0, 1.0)
    ambient, ambient_byte, sun, sun_byte = world_gen.WORLD_LIGHTING
    angle = float(f32(world_gen.WORLD_SUN_ANGLE) * f32(2 * np.pi) / f32(256))
    height = max(0.0, np.sin(angle))
    # Colour bytes are blue, green, red.
    return tuple(min(1.0, ambient[c] / 255 * ambient_byte / 256 + sun[c] / 255 * sun_byte / 256 * height)
                 for c in (2, 1, 0))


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
    """(mask, front, down) per face of a placed cube; down: the face turned
    to the ground (+z)."""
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
        out.append((mask, front, bool(normal[2] > 0.9 * np.linalg.norm(normal))))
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


def rgb565(word):
    r, g, b = word >> 11, (word >> 5) & 63, word & 31
    return np.array([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], dtype=np.float64)


def ycc(rgb):
    r, g, b = (int(v) for v in rgb)
    return (13992 * r + 47053 * g + 4748 * b, 32897 * b - 7540 * r - 25356 * g + 0x7FFF80,
            32897 * r - 29881 * g - 3015 * b + 0x7FFF80)


def coded_one_colour(rgb):
    """The colour 16 opaque pixels of one colour show after the image
    library's block coder (its luma/chroma seed, then its greedy endpoint
    search), decoded: what the regenerated levels of a one-colour terrain
    texture hold."""
    y = ycc(rgb)
    # One colour: every range is 0, so both seed points are the colour.
    red = (65536 * (y[0] - 0xC98E60) + 103197 * y[2]) >> 32
    green = (65536 * (y[0] + 0x53E840) - 12272 * y[1] - 30688 * y[2]) >> 32
    blue = (65536 * (y[0] - 0xED8650) + 121613 * y[1]) >> 32
    seed = [max(0, min(255, v)) for v in (red, green, blue)]
    e0 = (seed[0] * 31) // 255 << 11 | (seed[1] * 63) // 255 << 5 | (seed[2] * 31) // 255
    e1 = (seed[0] * 31 + 254) // 255 << 11 | (seed[1] * 63 + 254) // 255 << 5 | (seed[2] * 31 + 254) // 255
    if e0 == e1:
        if e1 & 31 == 31:
            e0 -= 1
        else:
            e1 += 1
    if e0 < e1:
        e0, e1 = e1, e0

    def palette(c0, c1):
        a, b = rgb565(c0), rgb565(c1)
        return [a, b, (2 * a + b + 1) // 3, (a + 2 * b + 1) // 3]

    def fit(c0, c1):
        entries = palette(c0, c1)
        distance = [2 * abs(y[0] - q[0]) + abs(y[1] - q[1]) + abs(y[2] - q[2]) for q in map(ycc, entries)]
        i = min(range(4), key=lambda k: (distance[k], k))
        return 16 * distance[i], entries[i], [16 * (int(rgb[2 - ch]) - int(entries[i][2 - ch])) for ch in range(3)]

    best, k, candidate, result = 0xFFFFFFFF, 0, (e0, e1), None
    sums = [0, 0, 0]
    while True:
        error, entry, candidate_sums = fit(*candidate)
        if error < best:
            best, result, colour, sums = error, candidate, entry, candidate_sums
            if error < 16 * 2**19:
                break
            k = max(k - 1, 0)
        if k // 2 == 3:
            break
        unit, mask = ((1, 0x1F), (32, 0x7E0), (0x800, 0xF800))[k // 2]
        ends = list(result)
        e = ends[k % 2]
        ends[k % 2] = ((e + unit if sums[k // 2] > 0 else e - unit) & mask) | (e & ~mask & 0xFFFF)
        if ends[0] < ends[1]:
            ends.reverse()
        candidate = tuple(ends)
        k += 1
    return colour


def nearest_on(colours, paths):
    """For each colour (... x 3) the nearest point of its polyline (... x L x
    3)."""
    best = paths[..., 0, :]
    best_d = np.abs(colours - best).max(axis=-1)
    for i in range(paths.shape[-2] - 1):
        a, d = paths[..., i, :], paths[..., i + 1, :] - paths[..., i, :]
        dd = (d * d).sum(axis=-1)
        t = np.clip(((colours - a) * d).sum(axis=-1) / np.where(dd > 0, dd, 1.0), 0.0, 1.0)
        q = a + t[..., None] * d
        qd = np.abs(colours - q).max(axis=-1)
        closer = qd < best_d
        best = np.where(closer[..., None], q, best)
        best_d = np.where(closer, qd, best_d)
    return best


def pixel_rays(view, proj, size):
    """The world direction of every pixel centre's ray from the eye (H x W
    x 3): the projection's rows solved for (x, y, 1) in clip space, turned
    back by the view's rotation."""
    width, height = size
    cols, rows = np.meshgrid(np.arange(width) + 0.5, np.arange(height) + 0.5)
    ndc = np.stack([cols / width * 2 - 1, 1 - rows / height * 2, np.ones_like(cols)], axis=-1)
    camera = ndc @ np.linalg.inv(proj[:, :3]).T
    return camera @ np.linalg.inv(view[:, :3]).T


class Ground:
    """The world map's terrain as the generator wrote it: sample heights
    (z, row 0 the north edge at the rectangle's top), intensities, and the
    colour of the flat ground."""

    def __init__(self, lit=(1.0, 1.0, 1.0)):
        shape = world_gen.world_terrain_shape()
        self.lit = np.array(lit, dtype=np.float64)
        self.heights = shape.heights.astype(np.float64)
        self.light = terrain_light.intensity_rows(shape.heights.astype(np.float32), shape.angle()).astype(np.float64)
        self.x0, self.y1 = -3072.0, 3072.0
        self.step = 96.0
        self.flat_z = float(world_gen.GROUND_Z)
        self.texel = rgb565(world_gen.WORLD_GROUND_565)
        self.shade = rgb565(world_gen.WORLD_GROUND_SHADOW_565)
        # The texture's levels: level 0 as written, each later one the
        # library's coder over the level above (a box filter keeps one
        # colour). The atlas near the eye shows level 0; farther ground and
        # the composed texture (from levels 2 to 5) the later ones, blended
        # between neighbouring levels.
        self.levels = [self.texel]
        for _ in range(5):
            self.levels.append(np.array(coded_one_colour(self.levels[-1]), dtype=np.float64))

    def height(self, x, y):
        """The ground's z at world points (arrays x, y) on the cells' two
        triangles (split from the top-right to the bottom-left corner);
        NaN outside the terrain."""
        x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
        rows, cols = self.heights.shape
        u = (x - self.x0) / self.step
        v = (self.y1 - y) / self.step
        inside = (u >= 0) & (v >= 0) & (u <= cols - 1) & (v <= rows - 1)
        cx = np.clip(np.floor(u).astype(np.int64), 0, cols - 2)
        cy = np.clip(np.floor(v).astype(np.int64), 0, rows - 2)
        fu, fv = u - cx, v - cy
        h = self.heights
        c00, c10, c01, c11 = h[cy, cx], h[cy, cx + 1], h[cy + 1, cx], h[cy + 1, cx + 1]
        z = np.where(fu + fv < 1, c00 + fu * (c10 - c00) + fv * (c01 - c00),
                     c11 + (1 - fu) * (c01 - c11) + (1 - fv) * (c10 - c11))
        return np.where(inside, z, np.nan)

    def samples(self):
        """Every sample as a world point (n x 3)."""
        rows, cols = self.heights.shape
        ys, xs = np.mgrid[0:rows, 0:cols]
        return np.stack([self.x0 + self.step * xs, self.y1 - self.step * ys, self.heights], axis=-1).reshape(-1, 3)

    def colour(self, eye, rays, reach):
        """(mask, colours, hit) of the pixels whose ray meets the flat
        ground within `reach` units over a cell whose four corners are flat
        and of one light; colours (... x levels x 3) are the texture levels'
        texels darkened towards the shadow colour by that light."""
        dz = rays[..., 2]
        t = np.where(dz > 1e-9, (self.flat_z - eye[2]) / np.where(dz > 1e-9, dz, 1), -1)
        hit = eye + t[..., None] * rays
        distance = t * np.linalg.norm(rays, axis=-1)
        u = (hit[..., 0] - self.x0) / self.step
        v = (self.y1 - hit[..., 1]) / self.step
        rows, cols = self.heights.shape
        ok = (t > 0) & (distance < reach) & (u >= 1) & (v >= 1) & (u < cols - 2) & (v < rows - 2)
        cx, cy = np.clip(u.astype(np.int64), 0, cols - 2), np.clip(v.astype(np.int64), 0, rows - 2)
        corners_h = [self.heights[cy + j, cx + i] for j in (0, 1) for i in (0, 1)]
        corners_l = [self.light[cy + j, cx + i] for j in (0, 1) for i in (0, 1)]
        for h, lit in zip(corners_h, corners_l):
            ok &= (h == self.flat_z) & (lit == corners_l[0])
        # Ground under the map's water (when the world has one) is another
        # checker's.
        water = getattr(world_gen, "WORLD_WATER_RECT", None)
        if water is not None:
            x0, y0, x1, y1 = water
            ok &= ~((hit[..., 0] > x0 - self.step) & (hit[..., 0] < x1 + self.step) &
                    (hit[..., 1] > y0 - self.step) & (hit[..., 1] < y1 + self.step))
        dark = (255.0 - corners_l[0]) / 255.0
        levels = np.array(self.levels) * self.lit
        colours = levels + (self.shade - levels) * dark[..., None, None]
        return ok, colours, hit


def sky_colour(world):
    """The dome's colour where a solid sky texture and no cloud textures
    show, or None when the haze leaves the colour to the vertex grey (f
    below 1 at the darkest grey, 1/255)."""
    sky = np.array(strip_model.tga_texel(os.path.join(world, str(world_gen.WORLD_SKY_ID))), dtype=np.float64)
    haze_height, haze_offset = 0.0, 0.0  # the world's environment sets neither
    scale_x = 1.0 / (haze_height * haze_height) if haze_height else 100000000.0
    f = min(max(1.0 / 255.0 * scale_x - haze_offset, 0.0), 1.0)
    return sky if f >= 1.0 else None


class Context:
    """What a further checker module gets: world (the generator's output
    directory), pictures (H x W x 3 int32, frames 60 and 90), logs, view and
    proj (3 x 4 rows), eye, size (W, H), rays (H x W x 3 world directions),
    ground_height(x, y) (the terrain's z, NaN outside it), props_mask (every
    prop's silhouette grown by the margin), and the helpers check, project,
    fill, grow and shrink; for check_map also ground_mask and ground_rgb
    (the flat ground this checker compared), sky_mask and sky_rgb.
    A module's claims(ctx), when it has one, returns the pixels (H x W
    bool) it checks itself; this checker leaves them out of its ground and
    sky. A module's covers(ctx), called before any claims, returns the
    pixels its own models may cover; they join props_mask (props_only keeps
    the props' silhouettes alone). check_map also gets flat_ground: where
    the ground model applies (flat, lit, unfogged), props or not."""

    def __init__(self, **values):
        self.__dict__.update(values)
        self.check = check
        self.fill, self.grow, self.shrink = fill, grow, shrink

    def project(self, points):
        return project(np.asarray(points, dtype=np.float64), self.view, self.proj, *self.size)


def further_modules():
    import importlib
    return [importlib.import_module(name[:-3]) for name in sorted(os.listdir(HERE))
            if name.startswith("map_check_") and name.endswith(".py")]


def main(argv):
    if len(argv) not in (4, 6):
        sys.stderr.write(__doc__)
        return 2
    world = argv[1]
    # One picture alone: its frame is checked, the comparison of frames is
    # left out.
    pairs = range(2, len(argv), 2)
    pictures = [np.asarray(Image.open(argv[k]).convert("RGB")).astype(np.int32) for k in pairs]
    logs = [open(argv[k + 1], errors="replace").read() for k in pairs]
    if len(pictures) == 1:
        pictures, logs = pictures * 2, logs * 2
    scenes = [scene(text) for text in logs]
    if not check(all(scenes), "both runs logged the scene's camera"):
        return 1
    check(pictures[0].shape == pictures[1].shape, "the pictures have one size %s" % (pictures[0].shape[:2],))
    check_environment(logs)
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
            bodies.append((name + " upper quad", shrink(upper, MARGIN), [], desc, texel, region, upper.astype(np.int32),
                           np.zeros_like(upper)))
        else:
            faces = cube_faces(prop, desc.get("half", desc["extent.0"][0]), view, proj, size, eye)
            body = np.zeros_like(everything)
            # Its faces drawn on both sides: a ray through the cube crosses
            # two of them, each adding its texel when the material is
            # additive. The face on the ground lies in the ground's depth, so
            # whether it shows is the depth test's tie: its pixels, and those
            # near any face's edge, where the count changes, are left out.
            layers = np.zeros(body.shape, dtype=np.int32)
            uncertain = np.zeros_like(body)
            for mask, _, down in faces:
                body |= mask
                uncertain |= grow(mask, MARGIN) & ~shrink(mask, MARGIN)
                if down:
                    uncertain |= grow(mask, MARGIN)
                else:
                    layers += mask
            everything |= body
            bodies.append((name, shrink(body, MARGIN), [shrink(m, MARGIN) for m, front, _ in faces if front], desc,
                           texel, body, layers, uncertain))
    props_mask = grow(everything, MARGIN)
    rays = pixel_rays(view, proj, size)
    ground = Ground(ground_lighting(logs))
    modules = further_modules()
    ctx = Context(world=world, pictures=pictures, logs=logs, view=view, proj=proj, eye=eye, size=size, rays=rays,
                  ground_height=ground.height, props_mask=props_mask, props_only=props_mask)
    covered = np.zeros((height, width), dtype=bool)
    for module in modules:
        if hasattr(module, "covers"):
            covered |= module.covers(ctx)
    props_mask = props_mask | covered
    ctx.props_mask = props_mask
    outside = ~props_mask
    check(outside.sum() > width * height // 2, "the props cover less than half the picture (%d pixels outside)"
          % int(outside.sum()))
    claimed = np.zeros((height, width), dtype=bool)
    for module in modules:
        if hasattr(module, "claims"):
            claimed |= module.claims(ctx)

    # The ground: flat, lit, unfogged, compared wherever the props leave it,
    # with the nearest colour its texture's levels allow.
    ground_at, ground_levels, _ = ground.colour(eye, rays, 0.9 * world_gen.WORLD_FOG_START)
    flat_ground = ground_at.copy()
    tolerance = GROUND_TOLERANCE
    ground_at &= ~claimed
    ground_mask = ground_at & outside
    check(ground_mask.sum() > width * height // 5, "the flat ground near the eye covers a fifth of the picture "
          "(%d pixels)" % int(ground_mask.sum()))
    first = pictures[0]
    # The first picture's nearest ground colours, which the props' checks
    # and the further modules compare with too (the costliest step here).
    first_ground = nearest_on(first, ground_levels)
    for k, picture in enumerate(pictures):
        ground_rgb = first_ground if k == 0 else nearest_on(picture, ground_levels)
        off = ground_mask & np.any(np.abs(picture - ground_rgb) > tolerance, axis=2)
        where = [(int(r), int(c), tuple(int(v) for v in picture[r, c])) for r, c in list(zip(*np.nonzero(off)))[:4]]
        shown = ground_levels[ground_mask][0] if ground_mask.any() else None
        check(not off.any(), "frame %s: the terrain's flat ground shows %s to %s, its texel %s (%s on the texture's "
              "later levels) darkened towards the shadow colour %s by its light (%d of %d differ: %s)"
              % ((60, 90)[k], tuple(int(round(v)) for v in shown[0]) if shown is not None else "-",
                 tuple(int(round(v)) for v in shown[-1]) if shown is not None else "-",
                 tuple(int(v) for v in ground.texel), tuple(int(v) for v in ground.levels[-1]),
                 tuple(int(v) for v in ground.shade), int(off.sum()), int(ground_mask.sum()), where))
        if k == 0 and ground_mask.any():
            spread = np.abs(picture[ground_mask] - ground_rgb[ground_mask])
            exact = int(np.all(spread <= 1, axis=1).sum())
            print("   the ground: %d of %d pixels within 1 a channel, the largest difference %s"
                  % (exact, int(ground_mask.sum()), spread.max(axis=0).round(1).tolist()), file=sys.stderr)

    # The sky: rows above every terrain sample's projection.
    points = ground.samples()
    pix, depth = project(points, view, proj, *size)
    seen = depth > 0
    top = int(np.floor(pix[seen][:, 1].min())) - MARGIN if seen.any() else height
    sky_mask = np.zeros((height, width), dtype=bool)
    sky_mask[:max(top, 0)] = True
    sky_mask &= (rays[..., 2] < 0) & outside & ~claimed
    sky = sky_colour(world)
    sky_rgb = np.zeros((height, width, 3)) if sky is None else np.broadcast_to(sky, (height, width, 3))
    if sky is None:
        print("the sky's haze leaves its colour to the dome's vertex grey: not compared", file=sys.stderr)
    elif check(sky_mask.sum() >= width * 20, "the sky shows above the terrain (%d rows)" % max(top, 0)):
        for k, picture in enumerate(pictures):
            off = sky_mask & np.any(np.abs(picture - sky) > TOLERANCE, axis=2)
            where = [(int(r), int(c), tuple(int(v) for v in picture[r, c]))
                     for r, c in list(zip(*np.nonzero(off)))[:4]]
            check(not off.any(), "frame %s: the sky dome shows the sky texture %s unhazed (%d of %d differ: %s)"
                  % ((60, 90)[k], tuple(int(v) for v in sky), int(off.sum()), int(sky_mask.sum()), where))

    # Each prop drawn over its silhouette; each face turned to the camera in
    # one colour. Where two silhouettes overlap the nearer prop hides the
    # other, which the silhouettes alone do not tell: those pixels (and 2
    # around them) are left out of both.
    grown = [grow(b[5], MARGIN) for b in bodies]
    unseen = set()
    for n, (name, inset, faces, desc, texel, _, layers, uncertain) in enumerate(bodies):
        others = np.zeros_like(everything)
        for m, g in enumerate(grown):
            if m != n:
                others |= g
        others |= covered
        if not check(inset.any(), "%s lies inside the picture" % name):
            continue
        inset = inset & ~others
        faces = [face & ~others for face in faces]
        opaque = desc.get("blend") == "opaque"
        if not opaque:
            # An additive prop adds to the ground behind it once a face the
            # ray crosses: only pixels whose ground the model knows and
            # whose count of faces is sure are compared; its faces' colours
            # are not one then.
            inset = inset & ground_at & ~uncertain
            faces = []
        if not check(inset.any(), "%s shows over known ground" % name):
            continue
        want = (np.broadcast_to(texel, first.shape) if opaque else
                nearest_on(first, np.minimum(ground_levels + layers[..., None, None] * texel, 255)))
        off = inset & np.any(np.abs(first - want) > tolerance, axis=2)
        check(not off.any(), "%s: its pixels show %s, the texel %s %s (%d of %d differ, at %s)"
              % (name, tuple(int(round(v)) for v in want[inset][0]), tuple(int(v) for v in texel),
                 "alone" if opaque else "added to the ground once a face crossed", int(off.sum()), int(inset.sum()),
                 [(int(r), int(c), tuple(int(v) for v in first[r, c])) for r, c in list(zip(*np.nonzero(off)))[:3]]))
        behind = np.where(ground_at[..., None], first_ground, -1000.0)
        same = np.all(np.abs(first - behind) <= tolerance, axis=2) & inset
        if np.all(np.abs(want[inset] - behind[inset]) <= GROUND_TOLERANCE):
            # A prop whose colour is what lies behind it (an additive one
            # over white ground) cannot be seen, drawn or not.
            print("%s: its colour is the ground's, so whether it is drawn cannot be seen" % name, file=sys.stderr)
            unseen.add(n)
        else:
            check(not same.any(), "%s: every pixel inside it is drawn (%d of %d show the ground)"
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
    if strip_region is not None and len(argv) == 6:
        stray = changed & ~grow(strip_region, MARGIN)
        # What a module names as moving on its own (the water) may change too.
        own = np.zeros_like(changed)
        for module in modules:
            if hasattr(module, "moving"):
                own |= module.moving(ctx)
        stray &= ~own
        check(not stray.any(), "frame 90 differs from frame 60 only inside the strip's region and what moves "
              "on its own (%d pixels may; %d pixels outside, at %s)"
              % (int(own.sum()), int(stray.sum()), list(zip(*np.nonzero(stray)))[:5]))
        if strip_index in unseen:
            print("the strip's colour is the ground's: its movement cannot be seen", file=sys.stderr)
        else:
            check(changed.any(), "the strip moved between frames 60 and 90 (%d pixels)" % int(changed.sum()))

    ctx.__dict__.update(ground_mask=ground_mask, ground_rgb=first_ground, sky_mask=sky_mask,
                        sky_rgb=sky_rgb, flat_ground=flat_ground)
    for module in modules:
        module.check_map(ctx)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
