#!/usr/bin/env python3
"""The road's avatar checks: `Vd -email=... -password=... -character=Hero`
enters the loopback world's game, whose server script (the plan, JSON from
the road) spawns four characters and walks two of them; frames 90 and 150
were captured with their logs, and the same frames with the avatars hidden
(VD_CAPTURE_MAP_ONLY).

  avatar_check.py PLAN_JSON PNG90 LOG90 MAP90 [PNG150 LOG150 MAP150 [PNG LOG MAP]...]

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
  (from its logged position and its model's logged radius and height,
  projected with the scene's camera) holds pixels that differ from the
  map-only picture of the same frame, and the pixels outside every
  cylinder grown by 8 pixels equal it within 2 a channel; between frames
  90 and 150 the differing pixels of each agent the plan walks in between
  move the way its plan positions at the two logged times project (an
  agent the plan keeps standing is not checked for motion: its pictures
  are checked above).
- The script's walks stay in view: at no place along an agent's legs
  (every 2 units) does more than half its cylinder lie behind a nearer
  prop (a standing cylinder from its model's extents) as the first
  picture's camera sees it; a place hidden there would fail "holds pixels"
  for the script's sake.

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
import map_check  # noqa: E402

POSITION_UNITS = 1.0
EARLY_MS = 250  # the display copy's history window
GRID_MS = 10  # the grid of a move's start within its window
FACING_DEGREES = 1.0
GROW_PIXELS = 8
CHANNEL_TOLERANCE = 2
STILL_PIXELS = 2.0
BEHIND_SHARE = 0.5

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1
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
    h, w = shape
    angles = np.linspace(0, 2 * np.pi, 48, endpoint=False)
    rim = []
    for lift in (0.0, height):
        rim += [[position[0] + radius * math.cos(a), position[1] + radius * math.sin(a),
                 position[2] - lift] for a in angles]
    pts = map_check.project(np.array(rim), view, proj, w, h)[0]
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
    return {"models": int(state.group(8)), "places": places, "time": display}


def load(path):
    from PIL import Image
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.int16)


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
    union = np.zeros(differs.shape, dtype=bool)
    centres = {}
    for agent in plan["agents"]:
        if agent["id"] not in logged["places"]:
            continue
        place, radius, height = logged["places"][agent["id"]]
        mask = cylinder_mask(place, radius, height, cam[1], cam[2], differs.shape)
        union |= mask
        inside = differs & mask
        check(inside.any(), "%s: %s's cylinder holds pixels that differ from the map (%d)" % (name, agent["name"],
                                                                                            int(inside.sum())))
        if inside.any():
            ys, xs = np.nonzero(inside)
            centres[agent["id"]] = (xs.mean(), ys.mean())
    outside = differs & ~map_check.grow(union, GROW_PIXELS)
    check(not outside.any(), "%s: outside the grown cylinders the picture equals the map's within %d (%d pixels "
                             "differ)" % (name, CHANNEL_TOLERANCE, int(outside.sum())))
    return {"centres": centres, "camera": cam, "size": differs.shape, "time": logged["time"], "z": {
        agent_id: place[0][2] for agent_id, place in logged["places"].items()}}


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
    STILL_PIXELS)."""
    for agent in plan["agents"]:
        a, b = first["centres"].get(agent["id"]), second["centres"].get(agent["id"])
        was, now = plan_point(agent, first["time"]), plan_point(agent, second["time"])
        if math.hypot(now[0] - was[0], now[1] - was[1]) <= POSITION_UNITS:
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
