"""The water of map 900001 in the map view's pictures (called by
map_check.py with its context).

The world's environment asks for the water's first technique at altitude
80 (z = -80, bobbing by at most 3 units), below the flat ground (z = -100);
it shows in the terrain's basin (world.py WORLD_WATER_BASIN, ground at
z = -40). Its material, two passes per pixel (docs/water.md):
  pass 1, opaque: the reflection R under the colour texture W (the water
          colour, its alpha kept within 1..254) by W's alpha;
  pass 2, blended by the part colour's alpha p (the surface colour's): the
          frame texture times the named colour texture, which without a
          name is black, so the pass adds black.
Each pass is fogged linearly on the pixel's eye depth d between the fog's
start and end, f = clamp((end - d) / (end - start), 0, 1), toward the fog
colour, which is the environment's colour that the map view logs as its
clear colour while the water is in sight. So a water pixel is
  p (1 - f) fog + (1 - p) (f (W a + R (1 - a)) + (1 - f) fog)
with a = 254 / 255 here: R (whatever the reflection target holds) moves
the result by at most one unit, which the bounds below allow.

Claimed pixels: those whose ray, once below the flat ground's height
(z = -100), passes over lower ground all the way to the water (whatever
its bobbing), meets the water where the ground lies at least 5 units
below the surface's lowest point, and lies 2 pixels away from every prop.
"""
import os
import re
import sys

import numpy as np

WORLDGEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen")
TOLERANCE = 4
MARGIN = 2
BOB = 3.0          # 2 x (0.75 + 0.5 + 0.25) x amplitude 1
CLEARANCE = 5.0
STEPS = 16


def world_values():
    sys.path.insert(0, WORLDGEN)
    try:
        import world
    finally:
        sys.path.pop(0)
    return world


def water_hits(ctx, z):
    """Where each pixel's ray meets the plane at height z (H x W x 3; NaN
    where it never does ahead of the eye)."""
    rays = ctx.rays.astype(np.float64)
    eye = np.asarray(ctx.eye, dtype=np.float64)
    with np.errstate(divide="ignore", invalid="ignore"):
        t = (z - eye[2]) / rays[..., 2]
    t = np.where(np.isfinite(t) & (t > 0), t, np.nan)
    return eye + rays * t[..., None]


def claims(ctx):
    world = world_values()
    level = -world.WORLD_WATER_VALUES[0]
    high, low = level - BOB, level + BOB   # up is -z
    mask = np.ones(ctx.rays.shape[:2], dtype=bool)
    with np.errstate(invalid="ignore"):
        for z in (high, low):
            p = water_hits(ctx, z)
            mask &= ctx.ground_height(p[..., 0], p[..., 1]) > low + CLEARANCE
        # From the flat ground's height down to the surface's lowest point
        # the ray must stay above the ground.
        start, end = water_hits(ctx, world.GROUND_Z), water_hits(ctx, low)
        for k in range(STEPS + 1):
            p = start + (end - start) * (k / STEPS)
            mask &= ctx.ground_height(p[..., 0], p[..., 1]) > p[..., 2] + 1.0
    mask &= ~np.isnan(start[..., 0]) & ~np.isnan(end[..., 0])
    return ctx.shrink(mask, MARGIN) & ~ctx.grow(ctx.props_mask, MARGIN)


def moving(ctx):
    """The pixels where the water may show: its level bobs and its frames
    turn, so they change from frame to frame. A ray that meets the
    surface's top over ground lower than it (or past the terrain's edge,
    where the disc goes on) may see water."""
    world = world_values()
    high = -world.WORLD_WATER_VALUES[0] - BOB   # up is -z
    p = water_hits(ctx, high)
    with np.errstate(invalid="ignore"):
        ground = ctx.ground_height(p[..., 0], p[..., 1])
        mask = ~np.isnan(p[..., 0]) & (np.isnan(ground) | (ground > high - 1.0))
    return ctx.grow(mask, MARGIN)


def depths(ctx, z):
    """Each pixel's eye depth where its ray meets the plane at height z."""
    p = water_hits(ctx, z)
    return p @ ctx.view[2, :3] + ctx.view[2, 3]


def expected(world, fog_rgb, depth):
    """Lowest and highest value of each channel (H x W x 3) the composite
    allows, before the tolerance."""
    blue, green, red, _ = world.WORLD_WATER_COLOUR
    water = np.array([red, green, blue], dtype=np.float64)
    a = 254.0 / 255.0
    p = world.WORLD_SURFACE_COLOUR[3] / 255.0
    start, end = world.WORLD_FOG_START, world.WORLD_FOG_END
    f = np.clip((end - depth) / (end - start), 0.0, 1.0)[..., None]
    fog = np.asarray(fog_rgb, dtype=np.float64)
    out = []
    for reflection in (0.0, 255.0):
        first = f * (water * a + reflection * (1.0 - a)) + (1.0 - f) * fog
        out.append(p * (1.0 - f) * fog + (1.0 - p) * first)
    return out[0], out[1]


def fog_colour(log):
    """The clear colour of the capture line (the environment's colour while
    the water is in sight) as red, green, blue."""
    m = re.search(r"map view: clear ([0-9a-f]{8})", log)
    if not m:
        return None
    c = int(m.group(1), 16)
    return ((c >> 16) & 255, (c >> 8) & 255, c & 255)


def check_map(ctx):
    world = world_values()
    mask = claims(ctx)
    depth = depths(ctx, -world.WORLD_WATER_VALUES[0])
    count = int(mask.sum())
    if not ctx.check(count >= 50, "water: the basin's water is in view (%d pixels)" % count):
        return
    for k, (picture, log) in enumerate(zip(ctx.pictures, ctx.logs)):
        fog = fog_colour(log)
        if not ctx.check(fog is not None, "water: frame %d logged its clear colour" % (60, 90)[k]):
            continue
        low, high = expected(world, fog, depth)
        got = picture.astype(np.float64)
        off = mask & np.any((got < low - TOLERANCE) | (got > high + TOLERANCE), axis=2)
        where = list(zip(*np.nonzero(off)))[:3]
        sample = [(tuple(int(v) for v in picture[y, x]), tuple(int(round(v)) for v in low[y, x])) for y, x in where]
        ctx.check(not off.any(), "water: frame %d, the %d water pixels show the first technique's composite "
                  "fogged toward %s within %d (%d differ; got/want %s)"
                  % ((60, 90)[k], count, fog, TOLERANCE, int(off.sum()), sample))
