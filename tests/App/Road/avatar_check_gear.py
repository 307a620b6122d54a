"""The avatar stage's checks of what the characters carry and suffer: the
weapon the script puts in a player's hand, the status bars over hurt
characters and a creature's death. avatar_check.py calls check_gear for
each captured frame with the mission's plan (its "gear", "blows" and
"deaths"), the picture and the map-only picture, the log, the scene's
camera and the logged avatars; it returns the pixels the weapon and the
bars may cover, which the caller adds to the regions where the picture may
differ from the map.

Models, from the rules of the program's parts and the world's files
(tests/worldgen/gear.py), not from the pictures:

- Weapon: a box WEAPON_HALF units from its axis standing WEAPON_LENGTH up
  from the link location it hangs at (the logged "main hand" place), both
  scaled with the character's model (its logged height over the
  skeleton's 80). Where that box stands above the character's own
  cylinder and outside every other avatar's, at least half its pixels
  differ from the map-only picture.
- Status bar: shown over a character that is not the player's own, not
  dead, 100 to 3,000 units from the camera and hurt (shown health below
  1; nobody is selected here), else absent. Its quads: 27 by 3 units at
  16 units over the head (the place's z less the model's height), facing
  the camera (its face's normal along the camera's ground heading, its
  length along the camera's right), filled from its left end for the
  health fraction. The bar's material adds its texels to the picture
  behind it: a shown bar's filled run holds the map-only picture plus the
  texture's fill colour, the rest the map plus the empty colour, and the
  run ends where the fraction puts it within BAR_END_PIXELS; an absent
  bar leaves its quads' pixels as the map-only picture has them (unless
  an avatar stands there).
- Blows and death: a logged health equals the plan's (each blow adds its
  change, clamped at 0) once the last blow lies a settling time back; a
  character the plan reports dead that long ago is logged dead with
  health 0 and the death action, in every later frame."""
import math
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "worldgen"))
import gear  # noqa: E402
import map_check  # noqa: E402

SKELETON_HEIGHT = 80.0  # the world's player skeleton (tests/worldgen/composite.py)
BAR_HALF_LENGTH = 13.5
BAR_HALF_HEIGHT = 1.5
BAR_LIFT = 16.0
BAR_NEAREST, BAR_FARTHEST = 100.0, 3000.0
DEATH_ACTION = 62
SETTLE_MS = 1000  # beyond the longest logged step: a change shows at the avatar's next action step
HEALTH_UNITS = 0.01
BAR_COLOUR_TOLERANCE = 12
BAR_END_PIXELS = 2.0
BAR_SHARE = 0.8
WEAPON_SHARE = 0.5
CHANNEL_TOLERANCE = 2


def parse_gear(text):
    vitals = {int(m.group(1)): (float(m.group(2)), int(m.group(3)), int(m.group(4), 16)) for m in re.finditer(
        r"Game: vitals (\d+) health (\S+) dead (\d+) bar colour ([0-9a-f]{8})", text)}
    hands = {int(m.group(1)): (int(m.group(2)), tuple(float(v) for v in m.groups()[2:5])) for m in re.finditer(
        r"Game: main hand (\d+) item (\d+) link (\S+) (\S+) (\S+)", text)}
    actions = {int(m.group(1)): int(m.group(2)) for m in re.finditer(
        r"Game: avatar (\d+) at .* action (-?\d+)", text)}
    return vitals, hands, actions


def planned_health(plan, agent_id, t):
    health = 1.0
    for blow in sorted(plan.get("blows", []), key=lambda b: b["time"]):
        if blow["target"] == agent_id and blow["time"] <= t:
            health = max(health + blow["change"], min(health, 0.0))
    return health


def settled(plan, agent_id, t, late, arrived):
    """Whether every blow and death of the agent lies either SETTLE_MS plus
    the longest step before the display time t or after the agent time
    `arrived` (no change is under way). The server's messages take effect
    by the agent time, which runs ahead of the display time."""
    times = [b["time"] for b in plan.get("blows", []) if b["target"] == agent_id]
    times += [d["time"] for d in plan.get("deaths", []) if d["agent"] == agent_id]
    return all_settled(times, t, late, arrived)


def all_settled(times, t, late, arrived):
    """Whether no change of the given agent times is under way at t."""
    return all(x > max(t, arrived) or x + late + SETTLE_MS <= t for x in times)


def striking(plan, agent_id, t, late, arrived):
    """Whether a blow the agent strikes may still be playing out at the
    display time t: the swing carries its weapon over its head, where its
    bar would stand, and past its standing cylinder."""
    return not all_settled([b["time"] for b in plan.get("blows", []) if b.get("source") == agent_id], t, late, arrived)


def camera_frame(view):
    """The camera's place, its ground heading and its right on the ground."""
    eye = np.linalg.solve(view[:, :3], -view[:, 3])
    forward = view[2, :3]
    h = np.array([forward[0], forward[1]])
    h /= np.linalg.norm(h)
    return eye, h, np.array([h[1], -h[0]])


def bar_corners(place, height, right, y0, y1):
    """World corners of the bar's run from model y0 to y1."""
    x, y, z = place
    centre = z - height - BAR_LIFT
    out = []
    for yy, zz in ((y0, BAR_HALF_HEIGHT), (y1, BAR_HALF_HEIGHT), (y1, -BAR_HALF_HEIGHT), (y0, -BAR_HALF_HEIGHT)):
        out.append([x + yy * right[0], y + yy * right[1], centre - zz])
    return np.array(out)


def colour_of(bgr, argb):
    """What a bar texel adds to the picture behind it: the part row's plus
    the (black) style row's; the bar's texture stages do not take the part
    colour (argb)."""
    del argb
    return np.array([bgr[2 - c] + gear.BAR_STYLE_BGR[2 - c] for c in range(3)], dtype=np.float64)


def over(behind, texel):
    """The bar's material adds its texels to the picture behind it."""
    return np.clip(behind + texel, 0, 255)


def shrink(mask, n):
    return ~map_check.grow(~mask, n)


def check_bar(name, who, picture, bare, place, height, health, argb, cam, shape, others, check, hull_mask):
    """A shown bar: its run's colours and where the run ends; returns its
    pixels."""
    _, view, proj = cam
    _, _, right = camera_frame(view)
    h, w = shape
    end = -BAR_HALF_LENGTH + 2 * BAR_HALF_LENGTH * health
    whole = hull_mask(bar_corners(place, height, right, -BAR_HALF_LENGTH, BAR_HALF_LENGTH), view, proj, shape)
    fill_colour, empty_colour = colour_of(gear.BAR_FILL_BGR, argb), colour_of(gear.BAR_EMPTY_BGR, argb)
    for what, y0, y1, want in (("filled run", -BAR_HALF_LENGTH, end, fill_colour),
                               ("empty rest", end, BAR_HALF_LENGTH, empty_colour)):
        inner = shrink(hull_mask(bar_corners(place, height, right, y0, y1), view, proj, shape), 1) & ~others
        if not inner.any():
            print("%s: %s's bar %s covers no whole pixel" % (name, who, what), file=sys.stderr)
            continue
        near = np.abs(picture[inner] - over(bare[inner], want)).max(axis=1) <= BAR_COLOUR_TOLERANCE
        check(near.mean() >= BAR_SHARE, "%s: %s's bar %s adds (%.0f, %.0f, %.0f) to the map within %d (%d of %d "
                                        "pixels)" % ((name, who, what) + tuple(want) +
                                                     (BAR_COLOUR_TOLERANCE, int(near.sum()), int(inner.sum()))))
    # Along the bar's middle line: the last sample of the fill colour and
    # the first of the empty one lie about where the fraction ends the run.
    ends = map_check.project(np.array([bar_corners(place, height, right, y, y)[0] for y in
                                       (-BAR_HALF_LENGTH, end, BAR_HALF_LENGTH)]) +
                             np.array([0.0, 0.0, BAR_HALF_HEIGHT]), view, proj, w, h)[0]
    samples = np.linspace(0.0, 1.0, 400)
    line = ends[0] + np.outer(samples, ends[2] - ends[0])
    cols, rows = np.clip(line[:, 0].astype(int), 0, w - 1), np.clip(line[:, 1].astype(int), 0, h - 1)
    seen, behind = picture[rows, cols].astype(np.float64), bare[rows, cols].astype(np.float64)
    is_fill = np.abs(seen - over(behind, fill_colour)).max(axis=1) <= BAR_COLOUR_TOLERANCE
    is_empty = np.abs(seen - over(behind, empty_colour)).max(axis=1) <= BAR_COLOUR_TOLERANCE
    want_end = float(np.linalg.norm(ends[1] - ends[0]))
    length = float(np.linalg.norm(ends[2] - ends[0]))
    if health >= 1.0 or health <= 0.0:
        return whole
    if not check(is_fill.any() and is_empty.any(), "%s: %s's bar shows both its runs along its middle" % (name, who)):
        return whole
    last_fill = samples[np.nonzero(is_fill)[0].max()] * length
    first_empty = samples[np.nonzero(is_empty)[0].min()] * length
    got = (last_fill + first_empty) / 2
    check(abs(got - want_end) <= BAR_END_PIXELS,
          "%s: %s's bar run ends %.1f px along its %.1f px, the health %.3f puts it at %.1f px" % (
              name, who, got, length, health, want_end))
    return whole


def check_gear(plan, name, picture, bare, text, cam, logged, check, hull_mask, hud=None):
    """The checks of one captured frame; the pixels the weapon and the bars
    may cover."""
    shape = picture.shape[:2]
    _, view, proj = cam
    eye, _, right = camera_frame(view)
    vitals, hands, actions = parse_gear(text)
    names = {a["id"]: a["name"] for a in plan["agents"]}
    places = logged["places"]
    t = logged["time"]
    m = re.search(r"longest step (\d+) ms", text)
    late = int(m.group(1)) if m else 0
    own_ids = {a["id"] for a in plan["agents"] if a["key"] == 0x30000000 + plan["ownPlayer"]}
    covers = np.zeros(shape, dtype=bool)
    cylinders = {}
    for agent_id, (place, radius, height) in places.items():
        x, y, z = place
        angles = np.linspace(0, 2 * np.pi, 48, endpoint=False)
        rim = [[x + radius * math.cos(a), y + radius * math.sin(a), z - lift] for lift in (0.0, height) for a in angles]
        cylinders[agent_id] = hull_mask(np.array(rim), view, proj, shape)
    differs = np.abs(picture - bare).max(axis=2) > CHANNEL_TOLERANCE
    # What the game view's windows show over the world (a speech window
    # over an agent's head) is no part of the gear's or the bars' pixels.
    if hud is not None:
        differs &= ~hud

    # The weapon in its holder's hand.
    for g in plan.get("gear", []):
        who = names.get(g["agent"], g["agent"])
        if g["time"] + late + SETTLE_MS > t or g["agent"] not in places:
            continue
        hand = hands.get(g["agent"])
        if not check(hand is not None and hand[0] == g["item"], "%s: %s holds item %d in the main hand, its model "
                                                                 "linked (%s)" % (name, who, g["item"], hand)):
            continue
        (x, y, z), radius, height = places[g["agent"]]
        link = np.array(hand[1])
        scale = height / SKELETON_HEIGHT
        reach = math.hypot(link[0] - x, link[1] - y)
        lift = z - link[2]
        check(reach <= radius + 4 and 0 < lift < height, "%s: %s's weapon hangs at its hand, %.1f units from its "
                                                          "axis and %.1f up" % (name, who, reach, lift))
        r = gear.WEAPON_HALF * math.sqrt(2) * scale
        angles = np.linspace(0, 2 * np.pi, 32, endpoint=False)
        top = link[2] - gear.WEAPON_LENGTH * scale
        box = [[link[0] + r * math.cos(a), link[1] + r * math.sin(a), zz] for zz in (link[2], top) for a in angles]
        region = hull_mask(np.array(box), view, proj, shape)
        covers |= region
        # The part above the holder's head, off every avatar's cylinder.
        head = z - height
        above = [[link[0] + r * math.cos(a), link[1] + r * math.sin(a), zz] for zz in (head - 2, top) for a in angles]
        free = shrink(hull_mask(np.array(above), view, proj, shape), 1)
        for c in cylinders.values():
            free &= ~map_check.grow(c, 1)
        if not check(free.sum() >= 4, "%s: %s's weapon stands above its head in %d free pixels" % (
                name, who, int(free.sum()))):
            continue
        shown = differs & free
        check(shown.sum() >= WEAPON_SHARE * free.sum(), "%s: %s's weapon shows above its head where the model puts "
                                                        "it: %d of %d pixels differ from the map" % (
                                                            name, who, int(shown.sum()), int(free.sum())))

    # Health, death and the bars.
    for agent in plan["agents"]:
        agent_id, who = agent["id"], agent["name"]
        if agent_id not in places:
            continue
        vital = vitals.get(agent_id)
        if not check(vital is not None, "%s: %s's vitals are logged" % (name, who)):
            continue
        health, dead, argb = vital
        still = settled(plan, agent_id, t, late, logged["agent"])
        swinging = striking(plan, agent_id, t, late, logged["agent"])
        if still:
            want = planned_health(plan, agent_id, t)
            check(abs(health - want) <= HEALTH_UNITS, "%s: %s's health %.3f is the blows' %.3f" % (
                name, who, health, want))
        for d in plan.get("deaths", []):
            if d["agent"] == agent_id and d["time"] + late + SETTLE_MS <= t:
                check(dead == 1 and health == 0.0 and actions.get(agent_id) == DEATH_ACTION,
                      "%s: %s, reported dead at %d ms, shows dead with health 0 and the death action %d at %d ms "
                      "(dead %d, health %.3f, action %s)" % (name, who, d["time"], DEATH_ACTION, t, dead, health,
                                                            actions.get(agent_id)))
        place, radius, height = places[agent_id]
        distance = float(np.linalg.norm(np.asarray(place) - eye))
        shown = (agent_id not in own_ids and not dead and BAR_NEAREST <= distance <= BAR_FARTHEST and health < 1.0)
        others = np.zeros(shape, dtype=bool)
        for other, c in cylinders.items():
            if other != agent_id:
                others |= map_check.grow(c, 1)
        others |= covers
        quads = hull_mask(bar_corners(place, height, right, -BAR_HALF_LENGTH, BAR_HALF_LENGTH), view, proj, shape)
        if shown:
            covers |= check_bar(name, who, picture, bare, place, height, health, argb, cam, shape, others, check,
                                hull_mask)
        elif not still or swinging:
            # A swing or a hit reaction playing out may pass where the bar
            # would stand.
            print("%s: %s's missing bar is not checked: a blow plays out on it or by it" % (name, who),
                  file=sys.stderr)
        else:
            free = map_check.grow(quads, 1) & ~others & ~cylinders.get(agent_id, np.zeros(shape, dtype=bool))
            check(not (differs & free).any(), "%s: %s shows no bar (%s, health %.3f, %.0f units away): %d of its "
                                              "%d pixels differ from the map" % (
                                                  name, who, "dead" if dead else "own" if agent_id in own_ids
                                                  else "whole", health, distance, int((differs & free).sum()),
                                                  int(free.sum())))
    return covers
