#!/usr/bin/env python3
"""The road's avatar checks: `Vd -email=... -password=... -character=Hero`
enters the loopback world's game, whose server script (the plan, JSON from
the road) spawns four characters and walks two of them; frames 90 and 150
were captured with their logs, and the same frames with the avatars hidden
(VD_CAPTURE_MAP_ONLY).

  avatar_check.py [--pending] [--shadow-quality=N] PLAN_JSON PNG90 LOG90 MAP90 [PNG150 LOG150 MAP150 [PNG LOG MAP]...]

The first two triples are one display's frames 90 and 150; each further
triple (another display's frame, whose map-only picture may be the first
display's of the same frame) is checked on its own.

- Each log's mission state (map, instance type, district, own player)
  equals the plan's.
- Every agent of the plan is logged once; its position equals the plan's
  position at the logged display time within 1 unit (straight lines at the
  agent's speed from where it stood when each order took effect), its
  facing the plan's (the spawn facing, or the direction of the last leg)
  within 1 deg; an order takes effect from 250 ms before its time up to
  the logged longest step after it (a display copy takes up a move of its
  history once the move lies within 250 ms of the display time, and at the
  latest at the first step after the order arrives).
- Pictures, once the avatars draw models: each agent's bounding cylinder
  (from its logged position and its model's logged radius and height, a
  creature's radius times the square root of 2 since its picture cube's
  extent record gives the half side, projected with the scene's camera)
  holds pixels that differ from the
  map-only picture of the same frame, and the pixels outside every
  cylinder and every shadow region (below) grown by 8 pixels equal it
  within 2 a channel (the rectangles of the game view's shown children
  that draw, its chat panel, from the frame tree beside each picture, are
  left out of these comparisons); between frames
  90 and 150 the differing pixels of each agent the plan walks in between
  move the way its plan positions at the two logged times project (an
  agent the plan keeps standing is not checked for motion: its pictures
  are checked above). While a blow or death of the script may still play
  out on an agent (within the longest logged step and a second after it,
  as the gear checks settle), a hit reaction or a fall turns its model
  away from the standing pose: its cylinder and shadow region then take
  its height as well as its radius about its axis, and its shadow is not
  checked.
- The shadow level: the start applied the preference ShadowQuality (the
  level logged equals the quality logged, and with --shadow-quality, the
  road's choice in the installed program's preferences); the level's
  silhouettes (none at 0 and 1, 1 at 2, 9 at 3, 32 at 4, nearest the
  player first) reach every logged avatar, the only shadows modelled below
  (the others would show a round blob).
- Shadows, against a model of the logged places and the scene's sun: an
  avatar's shadow lies on the ground inside its cylinder swept along the
  sun's light (elevation clamped to 40..85 deg, the light travelling
  along (cos e, 0, sin e)) onto the ground at its feet, grown by the
  overlay's 10-unit margin. Where that region is not covered by an
  avatar, it holds pixels darker than the map-only picture; no pixel there
  is darker than the full shadow, the ground times 1 - c / 255 a channel,
  c = v (255 - f S) as a byte, f = min(1 - L, 0.75), L the sun colour's
  luminance times its intensity, S the ambient colour, v the strength by
  the camera's distance (1 up to 1000 units, falling to 0 at 1500, 2500
  at ShadowQuality 4); and some pixel reaches that full shadow. Only an
  opaque avatar casts a shadow: an additive part is a glow, which the
  silhouette draws black (its blend forces black fog over the
  silhouette's white), so its overlay removes nothing. The plan's
  creatures wear the world's opaque picture cube; the players wear the
  world's composite parts, which draw additively: where a player's region
  is not covered by an avatar nor another shadow, the ground equals the
  map-only picture within 2 a channel.
- The script's walks stay in view: at no place along an agent's legs
  (every 2 units) does more than half its cylinder lie behind a nearer
  prop (a standing cylinder from its model's extents) as the first
  picture's camera sees it; a place hidden there would fail "holds pixels"
  for the script's sake.

- Gear, vitals and death (avatar_check_gear.py): the weapon in a player's
  hand, the status bars over hurt characters and none over the others,
  the logged health after the script's blows and the death it reports.

Each check prints "ok   ..." or "FAIL ..."; other lines are notes. Exit 1
when one failed."""
import json
import math
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import avatar_check_gear  # noqa: E402
import map_check  # noqa: E402

POSITION_UNITS = 1.0
EARLY_MS = 250  # the display copy's history window
GRID_MS = 10  # the grid of a move's start within its window
FACING_DEGREES = 1.0
GROW_PIXELS = 8
CHANNEL_TOLERANCE = 2
STILL_PIXELS = 2.0
BEHIND_SHARE = 0.5
SHADOW_MIN_ELEVATION = 0.69813174  # 40 degrees
SHADOW_MAX_ELEVATION = 1.4835299  # 85 degrees
SHADOW_MARGIN = 10.0  # units the shadow overlay keeps around the model
SHADOW_NEAR = 1000.0
SHADOW_FAR = 1500.0
SHADOW_FAR_HIGH = 2500.0  # at ShadowQuality 4
SHADOW_DARKENING_LIMIT = 0.75
# The silhouettes each shadow level draws; the other avatars get blobs.
SHADOW_SILHOUETTES = {0: 0, 1: 0, 2: 1, 3: 9, 4: 32}
# The plan's agent kinds (key >> 28) whose models are opaque: the creatures
# (the world's picture cube). The players' composite parts are additive.
SHADOW_OPAQUE_KINDS = (2,)
# The picture cube's extent record gives its half side as the radius; its
# corners stand that times the square root of 2 from its axis, and the
# overlay grows its shadow from the drawn corners.
CUBE_CORNER_FACTOR = math.sqrt(2.0)


def bounding_radius(agent, radius):
    """The radius about the agent's axis that holds its whole model."""
    return radius * CUBE_CORNER_FACTOR if agent["key"] >> 28 in SHADOW_OPAQUE_KINDS else radius


def reeling(plan, agent, logged):
    """Whether a blow or death of the script may still be playing out on the
    agent at the logged time: a hit reaction or a fall turns the model away
    from its standing pose, so neither its standing cylinder nor that
    cylinder's shadow bounds it. A falling model stays within its height of
    its axis."""
    return not avatar_check_gear.settled(plan, agent["id"], logged["time"], logged["late"], logged["agent"])


def reach_radius(plan, agent, radius, height, logged):
    """The radius about the agent's axis that holds its model in any pose it
    may be in at the logged time (a hit reaction, a fall, or its own swing)."""
    r = bounding_radius(agent, radius)
    swinging = avatar_check_gear.striking(plan, agent["id"], logged["time"], logged["late"], logged["agent"])
    return r + height if reeling(plan, agent, logged) or swinging else r

failures = 0
counts_pending = False
shadow_quality = None  # the road's ShadowQuality preference, when given


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1
    return ok


def pending_check(ok, what):
    """A check the program cannot pass yet: a note unless --pending."""
    if counts_pending:
        return check(ok, what)
    print("pending " + ("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    return ok


def plan_point(agent, t, delays=None):
    """The agent's (x, y) and facing angle at server time t; each order k
    takes effect delays[k] ms after its time (none: on time)."""
    x, y = agent["at"]
    facing = agent["facing"]
    orders = sorted((time + (delays[k] if delays else 0), gx, gy) for k, (time, gx, gy) in enumerate(agent["orders"]))
    for k, (time, gx, gy) in enumerate(orders):
        if time > t:
            break
        until = min(t, orders[k + 1][0]) if k + 1 < len(orders) else t
        dx, dy = gx - x, gy - y
        length = math.hypot(dx, dy)
        if length > 0:
            walked = min(length, agent["speed"] * (until - time) / 1000.0)
            x += dx / length * walked
            y += dy / length * walked
            facing = math.atan2(dy, dx)
    return x, y, facing


def late_points(agent, t, late_ms):
    """The places (x, y, facing) the agent may show at t when each move
    starts from EARLY_MS before its order to late_ms after it: a display
    copy takes up a move of its history once the move's start lies within
    EARLY_MS of the display time, and at the latest at the first step after
    the order arrives. The last two orders in effect by then take delays on
    a grid of that window each, the earlier ones the second last's (they
    ended their legs, or trail as it does)."""
    given = [k for k, (time, _, _) in enumerate(agent["orders"]) if time - EARLY_MS <= t]
    if not given:
        return [plan_point(agent, t)]
    # The later orders cannot take effect by t: leave them out of the walk.
    agent = dict(agent, orders=agent["orders"][:given[-1] + 1])
    steps = max(1, math.ceil((late_ms + EARLY_MS) / GRID_MS))
    grid = [-EARLY_MS + (late_ms + EARLY_MS) * i / steps for i in range(steps + 1)]
    points = []
    for last in grid:
        for before in (grid if len(given) > 1 else [0]):
            delays = [before] * len(agent["orders"])
            delays[given[-1]] = last
            points.append(plan_point(agent, t, delays))
    return points


def parse(log):
    state = re.search(r"Game: state frame (\d+) map (\d+) instance (\d+) district (-?\d+) own (\d+) agent time (\d+) "
                      r"display time (\d+) models (\d+) longest step (\d+) ms", log)
    avatars = {}
    for m in re.finditer(r"Game: avatar (\d+) at (\S+) (\S+) (\S+) facing (\S+) (\S+) radius (\S+) height (\S+) "
                         r"action (-?\d+)", log):
        avatars.setdefault(int(m.group(1)), []).append([float(v) for v in m.groups()[1:8]] + [int(m.group(9))])
    return state, avatars


def cylinder_mask(position, radius, height, view, proj, shape):
    """The pixels inside the convex hull of the projected rim circles of the
    cylinder standing on position (altitude grows towards -z)."""
    angles = np.linspace(0, 2 * np.pi, 48, endpoint=False)
    rim = []
    for lift in (0.0, height):
        rim += [[position[0] + radius * math.cos(a), position[1] + radius * math.sin(a),
                 position[2] - lift] for a in angles]
    return hull_mask(np.array(rim), view, proj, shape)


def hull_mask(points, view, proj, shape):
    """The pixels inside the convex hull of the world points' projections."""
    h, w = shape
    pts = map_check.project(points, view, proj, w, h)[0]
    hull = convex_hull(pts)
    # Only the pixels of the hull's bounding box can lie inside it.
    inside = np.zeros(shape, dtype=bool)
    x0, y0 = (max(int(np.floor(v)), 0) for v in hull.min(axis=0))
    x1, y1 = min(int(np.ceil(hull[:, 0].max())) + 1, w), min(int(np.ceil(hull[:, 1].max())) + 1, h)
    if x0 >= x1 or y0 >= y1:
        return inside
    ys, xs = np.mgrid[y0:y1, x0:x1]
    px, py = xs + 0.5, ys + 0.5
    box = np.ones(px.shape, dtype=bool)
    for (ax, ay), (bx, by) in zip(hull, np.roll(hull, -1, axis=0)):
        box &= (bx - ax) * (py - ay) - (by - ay) * (px - ax) >= 0
    inside[y0:y1, x0:x1] = box
    return inside


def shadow_outline(place, radius, height, stretch):
    """The ground points around the cylinder standing on place swept along
    the sun's light onto the ground at its feet: the light travels along
    (cos e, 0, sin e) (altitude grows towards -z), so a point lifted by t
    lands t cos e / sin e further along x."""
    x, y, z = place
    r = radius + SHADOW_MARGIN
    reach = height * stretch
    points = [[x + reach + r * math.cos(a), y + r * math.sin(a), z] for a in np.linspace(-np.pi / 2, np.pi / 2, 25)]
    points += [[x + r * math.cos(a), y + r * math.sin(a), z] for a in np.linspace(np.pi / 2, 3 * np.pi / 2, 25)]
    return np.array(points)


def shadow_model(text, logged, view, proj, shape, plan):
    """Each logged avatar's shadow as the scene's light and camera have it:
    {agent: (region mask, the full shadow's (r, g, b) factors)}, leaving out
    avatars as far as the shadow range or farther; None without the light
    or the shadow lines."""
    env = map_check.environment(text)
    quality = re.search(r"Game: shadows level (\d+) quality (\d+)", text)
    if env is None or quality is None:
        return None
    angle, sun, sun_intensity, ambient, _ = env[1]
    elevation = min(max(angle, SHADOW_MIN_ELEVATION), SHADOW_MAX_ELEVATION)
    stretch = math.cos(elevation) / math.sin(elevation)
    far = SHADOW_FAR_HIGH if int(quality.group(2)) == 4 else SHADOW_FAR
    # Colour bytes are blue, green, red.
    luminance = (0.212671 * sun[2] + 0.71516 * sun[1] + 0.072169 * sun[0]) / 255 * sun_intensity
    darkening = min(1 - luminance, SHADOW_DARKENING_LIMIT)
    eye = np.linalg.solve(view[:, :3], -view[:, 3])
    out = {}
    agents = {agent["id"]: agent for agent in plan["agents"]}
    for agent_id, (place, radius, height) in logged["places"].items():
        radius = reach_radius(plan, agents[agent_id], radius, height, logged)
        distance = float(np.linalg.norm(np.asarray(place) - eye))
        if distance >= far:
            continue
        strength = 1.0 if distance <= SHADOW_NEAR else (far - distance) / (far - SHADOW_NEAR)
        colour = np.array([int(strength * (255 - darkening * ambient[c])) for c in (2, 1, 0)], dtype=np.float64)
        mask = hull_mask(shadow_outline(place, radius, height, stretch), view, proj, shape)
        out[agent_id] = (mask, 1 - colour / 255, distance, strength)
    return out


def check_shadow_level(name, text, logged):
    """The level is the preference the start applied, and gives every logged
    avatar a silhouette (the model has none of the blobs the rest get)."""
    level, quality = (int(v) for v in re.search(r"Game: shadows level (\d+) quality (\d+)", text).groups())
    ok = check(level == quality, "%s: the shadow level is the preference ShadowQuality the start applied (level %d, "
                                 "quality %d)" % (name, level, quality))
    if shadow_quality is not None:
        ok &= check(quality == shadow_quality, "%s: ShadowQuality is the road's preference %d (got %d)" % (
            name, shadow_quality, quality))
    return check(SHADOW_SILHOUETTES.get(level, 0) >= len(logged["places"]),
                 "%s: shadow level %d draws a silhouette for each of the %d avatars (%d)" % (
                     name, level, len(logged["places"]), SHADOW_SILHOUETTES.get(level, 0))) and ok


def check_shadows(plan, name, picture, bare, shadows, covered, turning):
    """Where the model lays an avatar's shadow and no avatar stands (nor
    another shadow), the ground is darker than the map's, never darker than
    the full shadow, and the full shadow shows somewhere."""
    names = {agent["id"]: agent["name"] for agent in plan["agents"]}
    opaque = {agent["id"] for agent in plan["agents"] if agent["key"] >> 28 in SHADOW_OPAQUE_KINDS}
    lower = bare - picture
    for agent_id, (mask, factors, distance, strength) in sorted(shadows.items()):
        others = np.zeros(mask.shape, dtype=bool)
        for other, (m, _, _, _) in shadows.items():
            if other != agent_id:
                others |= m
        ground = mask & ~map_check.grow(covered, 2) & ~others
        who = "%s: %s's shadow (%.0f units from the camera, strength %.2f)" % (name, names.get(agent_id, agent_id),
                                                                              distance, strength)
        if agent_id in turning:
            print("%s is not checked: a blow or death plays out on it" % who, file=sys.stderr)
            continue
        if ground.sum() < 20:
            print("%s lies under the avatars (%d pixels of ground)" % (who, int(ground.sum())), file=sys.stderr)
            continue
        dark = ground & (lower.max(axis=2) > CHANNEL_TOLERANCE)
        if agent_id not in opaque:
            check(not dark.any(), "%s, a glow's, leaves the ground as the map's (%d of %d pixels darker)" % (
                who, int(dark.sum()), int(ground.sum())))
            continue
        if not check(dark.any(), "%s darkens the ground where the sun puts it (%d of %d pixels)" % (
                who, int(dark.sum()), int(ground.sum()))):
            continue
        # The full shadow of each darkened pixel, compared in bytes: on this
        # dim ground a ratio would swing by a rounding step.
        full = bare[dark].astype(np.float64) * factors
        shown = picture[dark].astype(np.float64)
        below = float((full - shown).max())
        check(below <= CHANNEL_TOLERANCE,
              "%s is nowhere darker than the full shadow, the ground times (%.3f, %.3f, %.3f) (at most %.1f below)" %
              ((who,) + tuple(factors) + (below,)))
        reach = np.abs(shown - full).max(axis=1)
        check(reach.min() <= CHANNEL_TOLERANCE, "%s reaches the full shadow (%d pixels within %d a channel)" % (
            who, int((reach <= CHANNEL_TOLERANCE).sum()), CHANNEL_TOLERANCE))


def convex_hull(pts):
    p = sorted(map(tuple, pts))

    def half(points):
        out = []
        for q in points:
            while len(out) >= 2 and (out[-1][0] - out[-2][0]) * (q[1] - out[-2][1]) - \
                    (out[-1][1] - out[-2][1]) * (q[0] - out[-2][0]) <= 0:
                out.pop()
            out.append(q)
        return out
    lower, upper = half(p), half(p[::-1])
    return np.array(lower[:-1] + upper[:-1])


def check_log(plan, name, log):
    state, avatars = parse(log)
    if not check(state is not None, "%s: the mission state is logged" % name):
        return None
    got = tuple(int(v) for v in state.groups()[1:5])
    want = (plan["map"], plan["instanceType"], plan["district"], plan["ownPlayer"])
    check(got == want, "%s: map, instance type, district and own player %s equal the script's %s" % (name, got, want))
    display = int(state.group(7))
    late = int(state.group(9))
    places = {}
    for agent in plan["agents"]:
        lines = avatars.get(agent["id"], [])
        if not check(len(lines) == 1, "%s: agent %d (%s) logged once (%d lines)" % (name, agent["id"], agent["name"],
                                                                                     len(lines))):
            continue
        x, y, z, fx, fy, radius, height, _ = lines[0]
        # Within a unit of where the script has it when its moves start
        # within their window (up to the longest logged step late).
        points = late_points(agent, display, late)
        off = [math.hypot(x - wx, y - wy) for wx, wy, _ in points]
        best = min(range(len(points)), key=off.__getitem__)
        wx, wy, _ = points[best]
        check(off[best] <= POSITION_UNITS,
              "%s: %s at (%.2f, %.2f), %.2f from the script's (%.2f, %.2f) at %d ms, moves %d ms early to %d ms "
              "late" % (name, agent["name"], x, y, off[best], wx, wy, display, EARLY_MS, late))
        # Against the places within the bound, else the nearest one.
        turns = [abs((math.degrees(math.atan2(fy, fx) - wf) + 180) % 360 - 180)
                 for (_, _, wf), d in zip(points, off) if d <= POSITION_UNITS or d == off[best]]
        check(min(turns) <= FACING_DEGREES, "%s: %s faces %.2f deg from the script's direction" % (
            name, agent["name"], min(turns)))
        check(radius > 0 and height > 0, "%s: %s's model has a radius (%.2f) and a height (%.2f)" % (
            name, agent["name"], radius, height))
        places[agent["id"]] = ((x, y, z), radius, height)
    return {"models": int(state.group(8)), "places": places, "time": display, "late": late,
            "agent": int(state.group(6))}


def load(path):
    from PIL import Image
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.int16)


# The game view's children that draw nothing of their own: the HUD's plain
# panels, the frame queues and the group frames that hold rows. What they
# hold is masked in their place. The score box fills its corner of the
# mission panel whether or not a match announced any scores.
HOLDERS = ("GmHudPlain", "UiFrameQueue", "CtlDefGroupProc", "ScoreBox", "PtObservedPartiesHud")
# The pixels around each masked child that its drawing may still reach.
HUD_SPILL = 2


def hud_mask(png, shape):
    """The rectangles of the game view's shown children that draw (the chat
    panel with its log, the bars; within the plain panels, frame queues and
    row groups, which draw nothing themselves, only their shown children)
    from the frame tree beside the picture: what they show is no part of the
    map's comparison. A child that would cover half the picture or more is
    left in."""
    mask = np.zeros(shape, dtype=bool)
    path = png[:-4] + ".json"
    if not os.path.exists(path):
        return mask
    with open(path, encoding="utf-8") as f:
        frames = json.load(f)["frames"]
    children = {}
    for f in frames:
        children.setdefault(f["parent"], []).append(f)

    def cover(f):
        if not f.get("shown"):
            return
        procs = f.get("procs") or []
        if procs and procs[0] in HOLDERS:
            for c in children.get(f["id"], []):
                cover(c)
            return
        x, y, w, h = f["rect"]
        if w > 0 and h > 0 and 2 * w * h < shape[0] * shape[1]:
            # A text's last glyph may ink a pixel or two past the width its
            # frame measures (a notice's full stop does).
            g = HUD_SPILL
            mask[max(y - g, 0):max(y + h + g, 0), max(x - g, 0):max(x + w + g, 0)] = True

    for f in frames:
        if "GmView" in f.get("procs", []):
            for c in children.get(f["id"], []):
                cover(c)
    return mask


def check_pictures(plan, name, png, log, still, logged):
    if logged["models"] == 0:
        print("%s: the avatars drew no models; the picture checks wait for the character avatars" % name,
              file=sys.stderr)
        return None
    cam = map_check.scene(open(log, errors="replace").read())
    if not check(cam is not None, "%s: the scene's camera is logged" % name):
        return None
    picture, bare = load(png), load(still)
    if not check(picture.shape == bare.shape, "%s: the picture and the map-only picture have one size" % name):
        return None
    differs = np.abs(picture - bare).max(axis=2) > CHANNEL_TOLERANCE
    hud = hud_mask(png, differs.shape) | hud_mask(still, differs.shape)
    print("%s: the game view's shown children cover %d pixels, left out of the comparisons" % (name, int(hud.sum())),
          file=sys.stderr)
    differs &= ~hud
    union = np.zeros(differs.shape, dtype=bool)
    centres = {}
    for agent in plan["agents"]:
        if agent["id"] not in logged["places"]:
            continue
        place, radius, height = logged["places"][agent["id"]]
        mask = cylinder_mask(place, reach_radius(plan, agent, radius, height, logged), height, cam[1], cam[2],
                             differs.shape)
        union |= mask
        inside = differs & mask
        check(inside.any(), "%s: %s's cylinder holds pixels that differ from the map (%d)" % (name, agent["name"],
                                                                                            int(inside.sum())))
        if inside.any():
            ys, xs = np.nonzero(inside)
            centres[agent["id"]] = (xs.mean(), ys.mean())
    text = open(log, errors="replace").read()
    union |= avatar_check_gear.check_gear(plan, name, picture, bare, text, cam, logged, check, hull_mask, hud)
    shadows = shadow_model(text, logged, cam[1], cam[2], differs.shape, plan)
    if shadows is not None and not check_shadow_level(name, text, logged):
        shadows = None
    elif check(shadows is not None, "%s: the scene's light and the shadow level are logged" % name):
        turning = {agent["id"] for agent in plan["agents"] if agent["id"] in logged["places"] and
                   reeling(plan, agent, logged)}
        check_shadows(plan, name, picture, bare, shadows, union, turning)
        for mask, _, _, _ in shadows.values():
            union |= mask
    outside = differs & ~map_check.grow(union, GROW_PIXELS)
    check(not outside.any(), "%s: outside the grown cylinders and shadows the picture equals the map's within %d "
                             "(%d pixels differ)" % (name, CHANNEL_TOLERANCE, int(outside.sum())))
    return {"centres": centres, "camera": cam, "size": differs.shape, "time": logged["time"], "z": {
        agent_id: place[0][2] for agent_id, place in logged["places"].items()},
        "reeling": {agent["id"] for agent in plan["agents"] if reeling(plan, agent, logged)}}


def prop_cylinders():
    """The world map's props as standing cylinders from their models' extent
    records (radius, height, bottom), scaled: (base, radius, height)."""
    world = map_check.world_gen
    records, _ = world.props.expand(world.WORLD_PROPS)
    out = []
    for r in records:
        _, radius, height, bottom = world.WORLD_MODELS[r["name"]][1][0]
        scale = float(r["scale"])
        x, y, z = (float(v) for v in r["position"])
        out.append(((x, y, z - bottom * scale), radius * scale, height * scale))
    return out


def walk_places(agent, step=2.0):
    """The places along the agent's legs, every step units or closer."""
    corners = [tuple(agent["at"])] + [(gx, gy) for _, gx, gy in agent["orders"]]
    places = {corners[0]}
    for (ax, ay), (bx, by) in zip(corners, corners[1:]):
        n = max(1, int(math.ceil(math.hypot(bx - ax, by - ay) / step)))
        places.update((ax + (bx - ax) * i / n, ay + (by - ay) * i / n) for i in range(n + 1))
    return sorted(places)


def check_walks(plan, logged, cam, shape):
    """No place of an agent's walk puts more than BEHIND_SHARE of its
    cylinder behind a nearer prop as the camera sees it: a frame there
    could show nothing of the agent, and "holds pixels" would fail for the
    script's sake, not the program's."""
    view, proj = cam[1], cam[2]

    def depth(p):
        return float(view[2, :3] @ np.asarray(p, dtype=np.float64) + view[2, 3])
    props = [(depth(base), cylinder_mask(base, radius, height, view, proj, shape))
             for base, radius, height in prop_cylinders()]
    for agent in plan["agents"]:
        if agent["id"] not in logged["places"]:
            continue
        (_, _, z), radius, height = logged["places"][agent["id"]]
        worst, where = 0.0, tuple(agent["at"])
        for x, y in walk_places(agent):
            mask = cylinder_mask((x, y, z), radius, height, view, proj, shape)
            total = int(mask.sum())
            if not total:
                continue
            near = depth((x, y, z))
            hidden = np.zeros(shape, dtype=bool)
            for d, m in props:
                if d < near:
                    hidden |= m
            share = int((mask & hidden).sum()) / total
            if share > worst:
                worst, where = share, (x, y)
        check(worst <= BEHIND_SHARE, "%s's walk stays in the camera's view: at most %.0f%% of its cylinder behind a "
                                     "prop (%.0f%% at (%.0f, %.0f))" % (agent["name"], 100 * BEHIND_SHARE, 100 * worst,
                                                                         where[0], where[1]))


def check_motion(plan, first, second):
    """Each agent the plan walks between the two logged times: its region
    moves the way its plan positions project (same direction, at least
    STILL_PIXELS). An agent a blow or death may still be turning in either
    picture is left out: its region's centre follows the pose, not the walk."""
    for agent in plan["agents"]:
        a, b = first["centres"].get(agent["id"]), second["centres"].get(agent["id"])
        was, now = plan_point(agent, first["time"]), plan_point(agent, second["time"])
        if math.hypot(now[0] - was[0], now[1] - was[1]) <= POSITION_UNITS:
            continue
        if agent["id"] in first["reeling"] | second["reeling"]:
            print("%s's motion is not checked: a blow or death plays out on it" % agent["name"], file=sys.stderr)
            continue
        if a is None or b is None:
            continue
        z = first["z"].get(agent["id"], 0.0)
        ends = []
        for run, (x, y, _) in ((first, was), (second, now)):
            h, w = run["size"]
            ends.append(map_check.project(np.array([[x, y, z]]), run["camera"][1], run["camera"][2], w, h)[0][0])
        want = ends[1] - ends[0]
        moved = np.array([b[0] - a[0], b[1] - a[1]])
        check(np.linalg.norm(want) > STILL_PIXELS and np.dot(moved, want) > 0 and np.linalg.norm(moved) > STILL_PIXELS,
              "%s's region moved (%.1f, %.1f) px, its plan positions (%.1f, %.1f)" % ((agent["name"],) + tuple(moved) +
                                                                                      tuple(want)))


def main(argv):
    global counts_pending, shadow_quality
    if len(argv) > 1 and argv[1] == "--pending":
        counts_pending = True
        argv = argv[:1] + argv[2:]
    if len(argv) > 1 and argv[1].startswith("--shadow-quality="):
        shadow_quality = int(argv[1].split("=", 1)[1])
        argv = argv[:1] + argv[2:]
    if len(argv) < 5 or (len(argv) - 2) % 3:
        print(__doc__)
        return 2
    plan = json.load(open(argv[1]))
    runs = []
    for png, log, still in zip(argv[2::3], argv[3::3], argv[4::3]):
        name = os.path.basename(png)
        logged = check_log(plan, name, open(log, errors="replace").read())
        centres = check_pictures(plan, name, png, log, still, logged) if logged else None
        if centres is not None and len(runs) == 0:
            check_walks(plan, logged, centres["camera"], centres["size"])
        runs.append(centres)
    if len(runs) >= 2 and runs[0] is not None and runs[1] is not None:
        check_motion(plan, runs[0], runs[1])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
