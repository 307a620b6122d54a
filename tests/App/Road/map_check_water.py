"""The water of map 900001 in the map view's pictures (called by
map_check.py with its context).

The world's environment asks for the water's first technique at altitude
80 (z = -80, bobbing by at most 3 units), below the flat ground (z = -100);
it shows in the terrain's basin (world.py WORLD_BASIN, ground at z = -30)
and, past the terrain's north edge, where the disc goes on, between the
hills. Its material, two passes per pixel (docs/water.md):
  pass 1, opaque: the reflection R under the colour texture W (the water
          colour, its alpha a kept within 1..254) by W's alpha;
  pass 2, blended by the part colour's alpha p (the surface colour's): the
          frame texture times the named colour texture, which without a
          name is black, so the pass adds black.
Each pass is fogged linearly on the pixel's eye depth d between the fog's
start and end, f = clamp((end - d) / (end - start), 0, 1), toward the fog
colour, which is the environment's colour that the map view logs as its
clear colour while the water is in sight. So a water pixel is
  p (1 - f) fog + (1 - p) (f (W a + R (1 - a)) + (1 - f) fog).

R is what the reflection pass drew into the water's target at the pixel's
screen place: the scene mirrored in the water, so the colour along the
pixel's ray reflected at the surface. The world's water colour is half
opaque (a = 128 / 255), so R shows. A reflected ray that rises over every
terrain sample (or leaves the terrain) meets the sky dome, which the
reflection draws in the sky texture's one colour, unhazed as above the
horizon; one that meets the ground shows the ground's colours (lit,
fogged): those pixels must lie between the composites of the darkest and
the brightest of the ground's texel, its shadow colour and the fog colour,
far from the sky's.

Claimed pixels: those whose ray, once below the flat ground's height
(z = -100), passes over lower ground all the way to the water (whatever
its bobbing), meets the water where the ground lies at least 5 units
below the surface's lowest point, and lies 2 pixels away from every prop;
and those whose ray passes over every sample at least 5 units clear and
meets the water past the terrain's north edge. The reflection's kind (sky
or ground) is compared 4 pixels away from where it changes (the target, of
low quality, has a texel for 2 x 3 screen pixels and is filtered).
"""
import os
import re
import sys

import numpy as np

WORLDGEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen")
TOLERANCE = 4
MARGIN = 2
REFLECTION_MARGIN = 4
BOB = 3.0          # 2 x (0.75 + 0.5 + 0.25) x amplitude 1
CLEARANCE = 5.0
STEPS = 16
# Along a reflected or far ray, a sample every this many units of its
# horizontal run (half a terrain cell).
RUN_STEP = 48.0
TERRAIN_NORTH = 3072.0
# Far water is claimed this near the eye: past the fog's end it shows the
# fog's colour alone, and the disc ends at its radius.
FAR_REACH = 9000.0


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


def terrain_top(ctx):
    """The highest point of the terrain (its smallest z) and its extent in
    x and y, sampled from the height function."""
    xs = np.arange(-3072.0, 3072.0 + 1, 96.0)
    gx, gy = np.meshgrid(xs, xs)
    h = ctx.ground_height(gx, gy)
    return float(np.nanmin(h))


def clears_ground(ctx, start, direction, clearance, top):
    """For rays (n x 3 starts, n x 3 directions, rising or falling), whether
    each stays `clearance` units above the ground until it leaves the terrain
    or rises above its top; sampled every RUN_STEP of horizontal run."""
    run = np.hypot(direction[:, 0], direction[:, 1])
    run = np.where(run > 1e-9, run, 1e-9)
    ok = np.ones(len(start), dtype=bool)
    for k in range(1, int(2 * 6200.0 / RUN_STEP) + 2):
        p = start + direction * (k * RUN_STEP / run)[:, None]
        h = ctx.ground_height(p[:, 0], p[:, 1])
        with np.errstate(invalid="ignore"):
            ok &= ~(h < p[:, 2] + clearance)   # NaN (outside) passes
        if np.all((p[:, 2] < top - clearance) | np.isnan(h)):
            break
    return ok


def basin(ctx):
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
    return mask & ~np.isnan(start[..., 0]) & ~np.isnan(end[..., 0])


def far(ctx):
    """Pixels whose ray clears the whole terrain and meets the water past
    its north edge."""
    world = world_values()
    high = -world.WORLD_WATER_VALUES[0] - BOB
    p = water_hits(ctx, high)
    eye = np.asarray(ctx.eye, dtype=np.float64)
    with np.errstate(invalid="ignore"):
        mask = ~np.isnan(p[..., 0]) & (p[..., 1] > TERRAIN_NORTH + 96.0)
        mask &= np.hypot(p[..., 0] - eye[0], p[..., 1] - eye[1]) < FAR_REACH
    idx = np.nonzero(mask)
    if len(idx[0]):
        rays = ctx.rays[idx].astype(np.float64)
        starts = np.broadcast_to(eye, rays.shape)
        mask[idx] = clears_ground(ctx, starts, rays, CLEARANCE, terrain_top(ctx))
    return mask


def claims(ctx):
    mask = basin(ctx) | far(ctx)
    return ctx.shrink(mask, MARGIN) & ~ctx.grow(ctx.props_mask, MARGIN)


def reflects_sky(ctx, mask, level):
    """Of the pixels in mask, those whose ray reflected at the height level
    clears the ground (H x W bool; False outside mask)."""
    out = np.zeros(mask.shape, dtype=bool)
    idx = np.nonzero(mask)
    if not len(idx[0]):
        return out
    p = water_hits(ctx, level)[idx]
    r = ctx.rays[idx].astype(np.float64)
    r[:, 2] = -r[:, 2]
    out[idx] = clears_ground(ctx, p, r, 0.0, terrain_top(ctx))
    return out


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


def composite(world, fog_rgb, depth, reflection):
    """The water's colour (H x W x 3) for a reflection colour R (3 values)."""
    blue, green, red, alpha = world.WORLD_WATER_COLOUR
    water = np.array([red, green, blue], dtype=np.float64)
    a = min(max(alpha, 1), 254) / 255.0
    p = world.WORLD_SURFACE_COLOUR[3] / 255.0
    start, end = world.WORLD_FOG_START, world.WORLD_FOG_END
    f = np.clip((end - depth) / (end - start), 0.0, 1.0)[..., None]
    fog = np.asarray(fog_rgb, dtype=np.float64)
    first = f * (water * a + np.asarray(reflection, dtype=np.float64) * (1.0 - a)) + (1.0 - f) * fog
    return p * (1.0 - f) * fog + (1.0 - p) * first


def fog_colour(log):
    """The clear colour of the capture line (the environment's colour while
    the water is in sight) as red, green, blue."""
    m = re.search(r"map view: clear ([0-9a-f]{8})", log)
    if not m:
        return None
    c = int(m.group(1), 16)
    return ((c >> 16) & 255, (c >> 8) & 255, c & 255)


def rgb565(word):
    r, g, b = word >> 11, (word >> 5) & 63, word & 31
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def compare(ctx, picture, mask, low, high, what):
    got = picture.astype(np.float64)
    off = mask & np.any((got < low - TOLERANCE) | (got > high + TOLERANCE), axis=2)
    where = list(zip(*np.nonzero(off)))[:3]
    sample = [((int(y), int(x)), tuple(int(v) for v in picture[y, x]), tuple(int(round(v)) for v in low[y, x]),
               tuple(int(round(v)) for v in high[y, x])) for y, x in where]
    ctx.check(not off.any(), "%s within %d (%d of %d differ; at/got/low/high %s)"
              % (what, TOLERANCE, int(off.sum()), int(mask.sum()), sample))


def check_map(ctx):
    world = world_values()
    mask = claims(ctx)
    in_basin = basin(ctx)
    depth = depths(ctx, -world.WORLD_WATER_VALUES[0])
    count = int((mask & in_basin).sum())
    if not ctx.check(count >= 50, "water: the basin's water is in view (%d pixels)" % count):
        return
    far_count = int((mask & ~in_basin).sum())
    ctx.check(far_count >= 20, "water: the water past the terrain's north edge is in view (%d pixels)" % far_count)
    # The surface bobs: a pixel's reflection is of one kind only when its
    # ray reflected at the highest and at the lowest surface agree.
    level = -world.WORLD_WATER_VALUES[0]
    hits = [reflects_sky(ctx, ctx.grow(mask, REFLECTION_MARGIN), z) for z in (level - BOB, level + BOB)]
    sky_kind = mask & ctx.shrink(hits[0] & hits[1], REFLECTION_MARGIN)
    ground_kind = mask & ctx.shrink(~(hits[0] | hits[1]), REFLECTION_MARGIN) & in_basin
    sky_bgr = world.WORLD_SKY_BGR
    sky = (sky_bgr[2], sky_bgr[1], sky_bgr[0])
    grounds = [rgb565(world.WORLD_GROUND_565), rgb565(world.WORLD_GROUND_SHADOW_565)]
    print("   water: %d basin pixels and %d past the north edge; the reflection shows the sky at %d of them, "
          "the ground at %d" % (count, far_count, int(sky_kind.sum()), int(ground_kind.sum())), file=sys.stderr)
    ctx.check(int((sky_kind & in_basin).sum()) >= 10,
              "water: basin pixels whose reflected ray meets the sky (%d)" % int((sky_kind & in_basin).sum()))
    ctx.check(int(ground_kind.sum()) >= 10,
              "water: basin pixels whose reflected ray meets the hills or the rim (%d)" % int(ground_kind.sum()))
    for k, (picture, log) in enumerate(zip(ctx.pictures, ctx.logs)):
        frame = (60, 90)[k]
        fog = fog_colour(log)
        if not ctx.check(fog is not None, "water: frame %d logged its clear colour" % frame):
            continue
        want = composite(world, fog, depth, sky)
        compare(ctx, picture, sky_kind, want, want,
                "water: frame %d, the first technique's composite fogged toward %s with the mirrored sky %s "
                "in the reflection" % (frame, fog, sky))
        # The ground in the reflection: between the composites of its
        # darkest and brightest colours (texel, shadow, fog), per channel.
        colours = np.array(grounds + [fog], dtype=np.float64)
        low = composite(world, fog, depth, colours.min(axis=0))
        high = composite(world, fog, depth, colours.max(axis=0))
        compare(ctx, picture, ground_kind, low, high,
                "water: frame %d, where the reflected ray meets the ground the reflection shows the ground's "
                "colours (between %s and %s), not the sky's" % (frame, tuple(colours.min(axis=0).astype(int)),
                                                                 tuple(colours.max(axis=0).astype(int))))
