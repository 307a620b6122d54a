#!/usr/bin/env python3
"""The road's game-view checks (the stage "game view"): `Vd -email=...
-password=... -character=Hero` entered the loopback world's game through
the front end and captured three frames of the game view with their state
lines and frame trees, once on a virtual X server and once headless; a
click on the Wolf came between the first and the second capture.

  game_view_check.py PLAN_JSON TARGET LOG PNG PNG PNG [LOG PNG PNG PNG]...
      [--notices SPEECH_PNG NOTICE_PNG] [--anchored PLATE_PNG NUMBER_PNG]
      [--cinematic CINEMATIC_PNG CINEMATIC_PNG] [--drawing X Y RECORDS]
  game_view_check.py --click-point LOG AGENT

The second form prints "click X Y" on standard error: a pixel (from the
window's top left) of the agent as the log's last captured frame shows it,
the first point up its axis from the middle of its height (at 0.5, 0.6 ..
0.9 of its logged height above its logged place, projected with the
frame's scene camera in the capture's picture's size) outside the game
view's shown panels (the frame tree beside the picture); the middle must
lie within 2 pixels of where the game logged it ("Game: agent N on screen
at X Y"). It also prints "compass X Y": a pixel of the compass's disc
(the game view's child 13, its disc the square of side min(w, h / 1.1) at
its top), 0.2 of the side above its centre and 0.1 right of it.

For each run and each capture (its state lines are those logged before
its "Ui: captured frame" line):
- The frame tree beside the picture holds, under the shown game view
  ("GmView"), the HUD's panels shown and no plain stand-ins ("GmHudPlain"):
  the skill bar (child 101) with its eight slots (children 0..7,
  "GmSkBarSlot"), the energy panel (108) with its energy bar (child 4), the
  health panel (109) with its health bar (child 3), the chat panel (12)
  with its log (child 4), the level bar (79) with its progress (child 1);
  the weapon bar (113) with the slots of the four sets (children
  0x10000000 + set) shown, placed and sized by the bar's
  grid (the columns whose shape c x c / 4 lies nearest its width / height,
  the size min(w / (c - (c - 1) / 4), h / (r - (r - 1) / 4)), a quarter's
  overlap) within a pixel.
- The level bar's fill (logged with the experience) is the share of the
  logged experience's level bracket (the model of the levels: level L
  starts at (300 L + 1700) L below level 22, 15000 L - 147400 from there)
  within 2 %, and the experience is the plan's gains.
- While an activation of the own character's of 1.5 s or more runs (by the
  server time of the capture), the warm-up (child 104) shows an entry for
  it; at least one capture of a run falls within it.
- The camera, against a model of the steady Follow camera: it follows the
  own character (the plan's own player's agent), its look-at is the
  character's head pivot (the logged place with z - 0.92 x the logged
  height; altitude grows towards -z) within 2 units, and its eye lies 400
  units from the look-at within 2 units, behind it along the character's
  logged facing at pitch 0.224 within 1 degree.
- The target: none in the first capture (before the click), the agent
  TARGET in the later ones (or none once the agent's logged vitals say it
  died: the script kills the Wolf at 9.2 s of server time); in the first
  run (headless, whose second capture follows its click closely) the
  second capture shows the agent alive and the target.
- The agent selection panel (child 111, its clear button
  "GmAgentSelectionClear" as child 2): its status
  panel, backing box and clear button hidden while there is no target, all
  three shown once there is one, the status panel with its health bar.
- The picture is the window's (the tree's root size) and the world drew in
  it: at least 200 distinct colours.
- The HUD's effect display (child 75) shows one icon of each effect the
  plan lays on the own character (its child 4 + skill), and in the first
  capture of a run the damage monitor (child 14) shows a row (a child of
  its list, child 0, with the skill's icon as its child 0) for the blows
  of a skill the own character took (a row fades 4.75 s after its blow,
  so later captures may show none).
- The compass (child 13), in the first capture of a run (before any click:
  no highlight, no ping): its logged centre ("Compass: centre") is the own
  character's logged place and its direction the camera's look in the
  ground plane (within 1 degree); it logged a dot for every agent of the
  plan, each with its filter group and marker colour; and the picture
  shows them where a numpy model puts them from the agents' logged places
  (the offset x 0.40625 / 4500 turned by the direction, the dot's half
  side 0.0234375 of the disc): every pixel 2 or more inside a dot's square
  differs from the disc around the dots, towards the marker colours
  (halved in groups 1 to 3) of the dots over it (in each channel where
  they all lie well to one side of the disc's colour: the dots are
  translucent), and every pixel 2 or more outside all squares is the
  disc's colour.

- The agents' anchored frames under the game view: every shown name plate
  ("AtName", child 0x3000000 + agent) holds the anchor its agent projects
  to (2 units below its logged place, through the capture's scene camera)
  within 2 pixels, centred on it across (a plate whose name line is
  empty, as a dead agent's whose name text the world lacks, names no one
  and is not placed-checked); no two plates overlap; the
  logged target has a shown plate whose name line says the plan's name.
  Every shown floating number ("AtModelNumber", child 0x1000000 + agent)
  stands over an agent a blow of the plan has struck by then: centred
  across on its projected head (12 units above its height) within 2
  pixels, its top above that point.

With --drawing, the second run's click on the compass at pixel X Y (one
press and release, between its first and second capture): RECORDS are the
client's drawings (message 49, "49:id,count,cell,...;...") the world's
game read meanwhile, "-" for none. There is one, of stroke id 7 (the
first free id) and one cell, packed as (cy << 16) | (cx & 0xFFFF), that a
model of the disc-to-world mapping puts under the pixel: e and f, the
point's offsets from the disc's centre in its side (e up, f right), give
the world point ((e c + f d), (e d - f c)) x 4500 / 0.40625 about the own
character's logged place with the compass's logged direction (c, d),
divided by 96 and rounded (any point of the pixel's square).

With --anchored, two more captures of the first run, triggered by the
frames' names: PLATE_PNG a few frames after the first plate showed (the
target's, after the click), NUMBER_PNG while the first floating number
(the blow that struck the own character) rises; each must show one.

With --notices, two more captures of the first run: SPEECH_PNG while the
plan's line (Mirel's) shows, NOTICE_PNG once its window has gone.
- The speech window ("GmAgentDialogue") in the game view's frame queue 93,
  shown, its name and speech children saying the plan's words, its
  portrait a doll ("GmDoll") of 70 x 70; a speaker with an appearance
  record in the plan's looks has the log's line "Hud: agent N speaks, its
  portrait in its appearance record 0x..." with that record's appearance;
  no notice seen beside it; the chat
  panel's log with a row more than in the run's captures from before the
  line's server time (the "agent time" of the state lines).
- Later: no speech window, and the notice ("GmNotifyText") shown in queue
  96 saying the plan's notice.

With --cinematic, the last capture of the first run and of the second, a
few frames after the skip button of the plan's cinematic showed
("GmCinematicSkip"):
- The cinematic effects layer ("GmCinematicEffects") covers the picture;
  its letterbox bars (children 1 at the bottom and 2 at the top) are where
  numpy puts them for the picture's size: c = h - w / 1.85, at most h / 2,
  then at least h / 8, each bar c / 2 high and the picture's width (within
  a pixel), and the picture is black inside both (every pixel of each
  bar's model rectangle, a pixel in from its inner edge, that no shown
  frame drawn over the bars covers, nor the pixel round one), while the
  world between them is not.
- The skip button (child 0) shown inside the bottom bar at its right end;
  the subtitle (child 6) saying the plan's words, centred in the bottom
  bar, at most 0.8 w wide.

Each check prints "ok   ..." or "FAIL ..." on standard error; exit 1 when
one failed, 2 on bad arguments."""
import json
import math
import os
import re
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import avatar_check  # noqa: E402
import map_check  # noqa: E402

LOOK_AT_UNITS = 2.0
EYE_UNITS = 2.0
EYE_DEGREES = 1.0
FOLLOW_DISTANCE = 400.0
FOLLOW_PITCH = 0.224
HEAD_SHARE = 0.92
# The HUD's panels by child id, each with a child that shows it is the
# panel and not the plain stand-in: the skill bar's first slot, the energy
# and health panels' bars, the chat panel's log, the level bar's progress.
PANELS = ((101, "the skill bar", (0,)), (108, "the energy panel", (4,)), (109, "the health panel", (3,)),
          (12, "the chat panel", (4,)), (79, "the level bar", (1,)))
SLOTS = 8
# The weapon bar (child 113) and its slots' child ids (0x10000000 + set).
WEAPON_BAR = 113
WEAPON_SLOT_BASE = 0x10000000
WEAPON_PIXELS = 1.0
SLOT_PROC = "GmSkBarSlot"
EFFECTS_CHILD, DAMAGE_CHILD = 75, 14
MIN_COLOURS = 200
CLICK_PIXELS = 2.0
CLICK_SHARES = (0.5, 0.6, 0.7, 0.8, 0.9)

# The HUD's notices: the NPC speech window in frame queue 93 with its
# name, speech and portrait children, the notice in queue 96, the chat
# log's rows.
SPEECH_QUEUE = 93
SPEECH_PROC = "GmAgentDialogue"
SPEECH_NAME_CHILD, SPEECH_TEXT_CHILD, SPEECH_PORTRAIT_CHILD = 0, 1, 2
DOLL_PROC = "GmDoll"
PORTRAIT = 70
NOTICE_QUEUE = 96
NOTICE_PROC = "GmNotifyText"
CHAT_PANEL, CHAT_LOG = 12, 4
CHAT_ROW_PROC = "GmChatRow"

# The level bar's fill against the character's levels: level L starts at
# (300 L + 1700) L experience below level 22 and at 15000 L - 147400 from
# there on.
LEVEL_FILL_SHARE = 0.02
# The warm-up (the game view's child 104): an entry (ids 0x1000000 ..
# 0x1FFFFFE) for each long activation of the own character's.
WARMUP_CHILD = 104
WARMUP_FIRST, WARMUP_LAST = 0x1000000, 0x1FFFFFE
WARMUP_LEAST = 1.5
# The agent selection panel (the HUD's child 111 "Target"): its status
# panel (child 0), backing box (1) and clear button (2), shown exactly while
# a target is set, the status panel with its health bar (child 3).
SELECTION_CHILD = 111
SELECTION_CLEAR_PROC = "GmAgentSelectionClear"

# The anchored frames: name plates and floating numbers by child id and
# procedure, their anchors (2 units below the agent for a plate, 12 above
# its height for a number; z grows downwards) and the pixels they may be off.
# The cinematic effects layer, its children and its skip button's name; a
# pixel of a bar is black at most this in each channel.
CINEMATIC_PROC, SKIP_PROC = "GmCinematicEffects", "GmCinematicSkip"
CINEMATIC_SKIP, CINEMATIC_BOTTOM, CINEMATIC_TOP, CINEMATIC_FADE, CINEMATIC_SUBTITLE = 0, 1, 2, 3, 6
CINEMATIC_BLACK = 4
PLATE_BASE, PLATE_PROC, PLATE_BELOW = 0x3000000, "AtName", 2.0
NUMBER_BASE, NUMBER_PROC, NUMBER_ABOVE = 0x1000000, "AtModelNumber", 12.0
ANCHOR_PIXELS = 2.0

# The compass (the game view's child 13): its disc the square of side
# min(w, h / 1.1) at the frame's top, the rim at 0.40625 of the side for
# 4,500 world units, a dot's half side 0.0234375 of the side; groups 1 to 3
# draw their marker colour halved. Pixels within 2 of a dot's edge are not
# judged; a dot pixel differs from the disc by more than 12 (the sum of the
# channels' differences), a disc pixel by at most 8 in each channel, and a
# dot pixel moved by 3 or more in each channel in which the colours of the
# dots over it all lie more than 40 to one side of the disc's.
COMPASS_CHILD = 13
COMPASS_RIM, COMPASS_WORLD, COMPASS_DOT = 0.40625, 4500.0, 0.0234375
COMPASS_HALVED = (1, 2, 3)
COMPASS_EDGE = 2.0
COMPASS_DOT_CHANGE, COMPASS_DISC_CHANGE, COMPASS_TOWARDS, COMPASS_MOVED = 12, 8, 40, 3
COMPASS_DEGREES = 1.0
COMPASS_PLACE = 1.0
# The click on the disc (its offsets from the centre in the side, up and
# right), the drawing's first stroke id and cell size.
COMPASS_CLICK = (0.2, 0.1)
COMPASS_FIRST_STROKE = 7
COMPASS_CELL = 96.0

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1
    return ok


def captures(log):
    """{png path: (frame, the state lines logged before it)}."""
    out = {}
    start = 0
    for m in re.finditer(r"Ui: captured frame (\d+) into (\S+?);", log):
        out[m.group(2)] = (int(m.group(1)), log[start:m.start()])
        start = m.end()
    return out


def camera(text):
    found = re.findall(r"GmCam: mode (\d+) followed (\d+) eye (\S+) (\S+) (\S+) look-at (\S+) (\S+) (\S+) fov (\S+)",
                       text)
    if not found:
        return None
    g = found[-1]
    return {"mode": int(g[0]), "followed": int(g[1]), "eye": np.array([float(v) for v in g[2:5]]),
            "look": np.array([float(v) for v in g[5:8]])}


def target(text):
    found = re.findall(r"Game: target (\d+)", text)
    return int(found[-1]) if found else None


def last_avatars(text):
    _, avatars = avatar_check.parse(text)
    return {agent: rows[-1] for agent, rows in avatars.items()}


def panel_rects(tree):
    """The rectangles of the game view's shown children (the HUD's panels)
    that cover less than half the window."""
    frames = tree["frames"]
    views = {f["id"] for f in frames if "GmView" in f.get("procs", []) and f.get("shown")}
    rects = [f["rect"] for f in frames if f.get("parent") in views and f.get("shown")]
    return [r for r in rects if r[2] > 0 and r[3] > 0 and 2 * r[2] * r[3] < tree_area(tree)]


def tree_area(tree):
    roots = [f["rect"] for f in tree["frames"] if f.get("parent") in (None, 0)]
    return max((r[2] * r[3] for r in roots), default=1 << 30)


def inside(rect, point):
    x, y, w, h = rect
    return x <= point[0] < x + w and y <= point[1] < y + h


def compass_rect(tree):
    """The compass's rectangle [x, y, w, h] on the screen, None without one."""
    frames = tree["frames"]
    views = {f["id"] for f in frames if "GmView" in f.get("procs", []) and f.get("shown")}
    found = [f for f in frames if f.get("parent") in views and f.get("childId") == COMPASS_CHILD and f.get("shown")]
    return found[0]["rect"] if found else None


def disc_of(rect):
    """The disc's left and top on the screen and its side."""
    x, y, w, h = rect
    return float(x), float(y), min(float(w), h / 1.1)


def compass_state(text):
    """The last compass lines of the state lines: (centre, direction, dots
    [(agent, group, marker colour)]), None without them."""
    found = list(re.finditer(r"Compass: centre (\S+) (\S+) direction (\S+) (\S+) dots (\d+)", text))
    if not found:
        return None
    m = found[-1]
    dots = [(int(a), int(g), int(c, 16)) for a, g, c in
            re.findall(r"Compass: dot agent (\d+) group (\d+) marker colour ([0-9a-f]{8})", text[m.end():])]
    return (np.array([float(m.group(1)), float(m.group(2))]), np.array([float(m.group(3)), float(m.group(4))]),
            dots, int(m.group(5)))


def on_disc(rect, centre, direction, place):
    """The screen point (x right, y down) where a world place shows on the
    disc."""
    left, top, side = disc_of(rect)
    d = (np.asarray(place, dtype=float) - centre) * COMPASS_RIM / COMPASS_WORLD
    vx, vy = direction
    return left + (d[0] * vy - d[1] * vx + 0.5) * side, top + (0.5 - (d[0] * vx + d[1] * vy)) * side


def disc_to_world(rect, point, base, direction):
    """The world point under a screen point of the disc."""
    left, top, side = disc_of(rect)
    e = 0.5 - (point[1] - top) / side
    f = (point[0] - left) / side - 0.5
    c, d = direction
    k = COMPASS_WORLD / COMPASS_RIM
    return np.array([(e * c + f * d) * k + base[0], (e * d - f * c) * k + base[1]])


def compass_point(tree):
    rect = compass_rect(tree)
    if rect is None:
        return None
    left, top, side = disc_of(rect)
    e, f = COMPASS_CLICK
    return int(round(left + (0.5 + f) * side)), int(round(top + (0.5 - e) * side))


def click_point(log_path, agent):
    log = open(log_path, errors="replace").read()
    shots = captures(log)
    if not shots:
        print("no captured frame in %s" % log_path, file=sys.stderr)
        return 1
    png, (_, text) = list(shots.items())[-1]
    cam = map_check.scene(text)
    row = last_avatars(text).get(agent)
    tree_path = png[:-4] + ".json"
    if cam is None or row is None or not os.path.exists(png) or not os.path.exists(tree_path):
        print("no scene, no agent %d, no picture or no tree in the capture %s" % (agent, png), file=sys.stderr)
        return 1
    on_compass = compass_point(json.load(open(tree_path, encoding="utf-8")))
    if on_compass:
        print("compass %d %d" % on_compass, file=sys.stderr)
    w, h = Image.open(png).size
    x, y, z, height = row[0], row[1], row[2], row[6]
    shown = re.findall(r"Game: agent %d on screen at (\S+) (\S+)" % agent, text)
    middle = map_check.project(np.array([[x, y, z - height / 2]]), cam[1], cam[2], w, h)[0][0]
    if not shown or math.hypot(float(shown[-1][0]) - middle[0], float(shown[-1][1]) - middle[1]) > CLICK_PIXELS:
        print("agent %d shows at %s, the scene's camera puts its middle at (%.1f, %.1f)" %
              (agent, shown[-1] if shown else "no logged point", middle[0], middle[1]), file=sys.stderr)
        return 1
    # The first point up the agent's axis from its middle that no HUD panel
    # covers: a panel takes the clicks on it.
    rects = panel_rects(json.load(open(tree_path, encoding="utf-8")))
    for share in CLICK_SHARES:
        pixel = map_check.project(np.array([[x, y, z - share * height]]), cam[1], cam[2], w, h)[0][0]
        if not any(inside(r, pixel) for r in rects):
            print("click %d %d" % (int(round(pixel[0])), int(round(pixel[1]))), file=sys.stderr)
            return 0
    print("every point of agent %d's axis lies under a HUD panel" % agent, file=sys.stderr)
    return 1


def tree_checks(name, tree):
    frames = tree["frames"]
    views = [f for f in frames if "GmView" in f.get("procs", []) and f.get("shown")]
    if not check(len(views) == 1, "%s: one shown game view in the frame tree" % name):
        return
    view = views[0]["id"]
    children = {f.get("childId"): f for f in frames if f.get("parent") == view}
    for child, what, inner in PANELS:
        f = children.get(child)
        kids = [k for k in frames if f and k.get("parent") == f["id"]]
        check(f is not None and f.get("shown") and f["rect"][2] > 0 and f["rect"][3] > 0 and
              f.get("procs") != ["GmHudPlain"] and any(k.get("childId") in inner for k in kids),
              "%s: the game view's child %d, %s, shown with its child %s (%s)" %
              (name, child, what, " or ".join(str(i) for i in inner), f and (f.get("procs"), f["rect"])))
    weapons = children.get(WEAPON_BAR)
    if check(weapons is not None and weapons.get("shown"), "%s: the weapon bar (child %d) shown" % (name, WEAPON_BAR)):
        weapon_checks(name, frames, weapons)
    bar = children.get(101)
    if bar:
        slots = [f for f in frames if f.get("parent") == bar["id"] and SLOT_PROC in f.get("procs", [])]
        check(sorted(f.get("childId") for f in slots) == list(range(SLOTS)) and all(f.get("shown") for f in slots),
              "%s: the skill bar's eight slots shown (%s)" % (name, sorted(f.get("childId") for f in slots)))


def weapon_grid(width, height):
    """The weapon bar's grid from its arranged size: the columns (1, 2 or
    4) whose shape c x c / 4 lies nearest the bar's width / height, four
    sets in columns x rows, each slot overlapping the next by a quarter."""
    shape = width / height
    columns = min((1, 2, 4), key=lambda c: (abs(shape - c * c / 4.0), c))
    rows = 4 // columns
    size = min(width / (columns - (columns - 1) / 4.0), height / (rows - (rows - 1) / 4.0))
    return columns, rows, size


def weapon_checks(name, frames, bar):
    """The weapon bar's slots of the shown sets (all four by the default
    preferences), each placed and sized by the grid of the bar's size."""
    slots = {f.get("childId") - WEAPON_SLOT_BASE: f for f in frames
             if f.get("parent") == bar["id"] and WEAPON_SLOT_BASE <= f.get("childId", -1) < WEAPON_SLOT_BASE + 4}
    x, y, w, h = bar["rect"]
    if not check(sorted(slots) == [0, 1, 2, 3] and all(f.get("shown") for f in slots.values()) and w > 0 and h > 0,
                 "%s: the weapon bar's four slots shown (%s)" % (name, sorted(slots))):
        return
    columns, _, size = weapon_grid(float(w), float(h))
    step = 0.75 * size
    off = max(max(abs(f["rect"][0] - (x + (s % columns) * step)), abs(f["rect"][1] - (y + (s // columns) * step)),
                  abs(f["rect"][2] - size), abs(f["rect"][3] - size)) for s, f in slots.items())
    check(off <= WEAPON_PIXELS, "%s: the weapon slots on the grid of %d columns, size %.2f, of the bar's %d x %d "
          "within %g pixels (%.2f)" % (name, columns, size, w, h, WEAPON_PIXELS, off))


def hud_effect_checks(name, tree, plan, own, first):
    frames = tree["frames"]
    views = [f for f in frames if "GmView" in f.get("procs", []) and f.get("shown")]
    if len(views) != 1:
        return
    children = {f.get("childId"): f for f in frames if f.get("parent") == views[0]["id"]}

    def kids(f):
        return {k.get("childId"): k for k in frames if f and k.get("parent") == f["id"]}

    effects = children.get(EFFECTS_CHILD)
    icons = kids(effects)
    for e in plan.get("effects", []):
        if e["agent"] == own:
            icon = icons.get(4 + e["skill"])
            check(effects is not None and effects.get("procs") != ["GmHudPlain"] and icon is not None and
                  icon.get("shown") and icon["rect"][2] > 0,
                  "%s: the effect display (child %d) shows skill %d's effect as its child %d (children %s)" %
                  (name, EFFECTS_CHILD, e["skill"], 4 + e["skill"], sorted(icons)))
    struck = [b for b in plan.get("blows", []) if b["target"] == own and b.get("skill")]
    if first and struck:
        # The monitor's list (its child 0) holds one row a skill; a row's
        # child 0 is the skill's popping icon.
        rows = [r for r in kids(kids(children.get(DAMAGE_CHILD)).get(0)).values() if r.get("shown")]
        check(any(0 in kids(r) for r in rows),
              "%s: the damage monitor (child %d) shows a row for the skill that struck the own character "
              "(%d rows)" % (name, DAMAGE_CHILD, len(rows)))


def level_start(level):
    return (300 * level + 1700) * level if level < 22 else 15000 * level - 147400


def level_fraction(xp):
    """The share of its level's bracket that experience xp has filled."""
    level = 0
    while level_start(level + 1) <= xp:
        level += 1
    start, end = level_start(level), level_start(level + 1)
    return (xp - start) / (end - start)


def level_checks(name, text, plan):
    """The level bar's logged fill at the fraction of the logged experience
    within its level, and that experience the plan's gains (all sent before
    the first capture)."""
    found = re.findall(r"Game: experience (\d+) level bar (\d+) of (\d+)", text)
    if not check(bool(found), "%s: the level bar's fill logged" % name):
        return
    xp, value, maximum = (int(v) for v in found[-1])
    gained = sum(g["delta"] for g in plan.get("gains", []) if g["kind"] == 0)
    check(xp == gained, "%s: the experience the world gave, %d (%d)" % (name, gained, xp))
    want = level_fraction(xp)
    fill = value / maximum if maximum else -1.0
    check(abs(fill - want) <= LEVEL_FILL_SHARE, "%s: the level bar filled %.4f of %d experience's bracket within %g "
          "(%d of %d, %.4f)" % (name, want, xp, LEVEL_FILL_SHARE, value, maximum, fill))


def warmup_checks(name, tree, text, plan, own):
    """While an activation of the own character's of 1.5 s or more runs (by
    the server time of the capture's state lines), the warm-up shows an
    entry. Answers whether the capture fell within one. A capture at the
    activation's very millisecond may be drawn before the message that
    starts it is read, so it counts as neither."""
    now = agent_time(text)
    running = [a for a in plan.get("activations", []) if a["agent"] == own and a["seconds"] >= WARMUP_LEAST and
               now is not None and a["time"] < now < a["time"] + 1000 * a["seconds"]]
    if not running:
        return False
    frames = tree["frames"]
    views = {f["id"] for f in frames if "GmView" in f.get("procs", []) and f.get("shown")}
    panels = [f for f in frames if f.get("parent") in views and f.get("childId") == WARMUP_CHILD]
    entries = [f for f in frames if panels and f.get("parent") == panels[0]["id"] and
               WARMUP_FIRST <= f.get("childId", -1) <= WARMUP_LAST and f.get("shown")]
    check(bool(panels) and panels[0].get("shown") and panels[0].get("procs") != ["GmHudPlain"] and
          len(entries) == len(running),
          "%s: the warm-up (child %d) shows %d entry for skill %d's activation at %d ms, now %d ms (%d entries)" %
          (name, WARMUP_CHILD, len(running), running[0]["skill"], running[0]["time"], now, len(entries)))
    return True


def camera_checks(name, text, own):
    cam = camera(text)
    hero = last_avatars(text).get(own)
    if not check(cam is not None and hero is not None, "%s: the camera and the own character are logged" % name):
        return
    check(cam["followed"] == own, "%s: the camera follows agent %d (%d)" % (name, own, cam["followed"]))
    x, y, z, fx, fy, _, height = hero[:7]
    pivot = np.array([x, y, z - HEAD_SHARE * height])
    off = np.linalg.norm(cam["look"] - pivot)
    check(off <= LOOK_AT_UNITS, "%s: the look-at is the head pivot within %g units (%.3f)" % (name, LOOK_AT_UNITS, off))
    yaw = math.atan2(fy, fx)
    want = -np.array([math.cos(FOLLOW_PITCH) * math.cos(yaw), math.cos(FOLLOW_PITCH) * math.sin(yaw),
                      math.sin(FOLLOW_PITCH)])
    arm = cam["eye"] - cam["look"]
    length = np.linalg.norm(arm)
    check(abs(length - FOLLOW_DISTANCE) <= EYE_UNITS,
          "%s: the eye %g units from the look-at within %g (%.3f)" % (name, FOLLOW_DISTANCE, EYE_UNITS, length))
    angle = math.degrees(math.acos(max(-1.0, min(1.0, float(arm @ want) / max(length, 1e-9)))))
    check(angle <= EYE_DEGREES, "%s: the eye behind the facing at pitch %g within %g deg (%.3f deg)" %
          (name, FOLLOW_PITCH, EYE_DEGREES, angle))


def picture_checks(name, png, tree):
    img = np.asarray(Image.open(png).convert("RGB"))
    root = [f for f in tree["frames"] if f.get("parent") is None or f.get("parent") == 0]
    size = (img.shape[1], img.shape[0])
    check(any(tuple(f["rect"][2:4]) == size for f in root) or not root,
          "%s: the picture is the window's size %s" % (name, size))
    colours = len(np.unique(img.reshape(-1, 3), axis=0))
    check(colours >= MIN_COLOURS, "%s: the world drew (%d distinct colours)" % (name, colours))


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def anchored_checks(name, png, tree, text, plan):
    """The name plates and floating numbers of one capture against the
    projection of their agents (see the module's text). Answers the
    counts of shown plates and numbers."""
    frames = tree["frames"]
    views = {f["id"] for f in frames if "GmView" in f.get("procs", []) and f.get("shown")}
    children = [f for f in frames if f.get("parent") in views and f.get("shown")]
    plates = [f for f in children if PLATE_PROC in f.get("procs", []) and
              PLATE_BASE < f.get("childId", 0) < PLATE_BASE + 0x1000000]
    numbers = [f for f in children if NUMBER_PROC in f.get("procs", []) and
               NUMBER_BASE < f.get("childId", 0) < NUMBER_BASE + 0x1000000]
    if not plates and not numbers and not target(text):
        return 0, 0
    cam = map_check.scene(text)
    avatars = last_avatars(text)
    if not check(cam is not None, "%s: the scene's camera logged for the anchored frames" % name):
        return len(plates), len(numbers)
    w, h = Image.open(png).size

    def anchor(agent, dz):
        x, y, z = avatars[agent][:3]
        return map_check.project(np.array([[x, y, z + dz(avatars[agent][6])]]), cam[1], cam[2], w, h)[0][0]

    def line(f):
        return [k.get("text", "") for k in frames if k.get("parent") == f["id"] and k.get("childId") == 0]

    for f in plates:
        agent = f["childId"] - PLATE_BASE
        if not check(agent in avatars, "%s: the plate's agent %d is logged" % (name, agent)):
            continue
        if line(f) in ([], [""]):
            # A name the world's texts cannot say (the dead's name text is
            # not among them): the plate shrinks to its margins below the
            # anchor and names no one.
            print("%s: agent %d's plate names no one; its place is not checked" % (name, agent), file=sys.stderr)
            continue
        ax, ay = anchor(agent, lambda height: PLATE_BELOW)
        x, y, fw, fh = f["rect"]
        off = max(x - ax, ax - (x + fw), y - ay, ay - (y + fh), 0.0)
        across = abs(x + fw / 2.0 - ax)
        check(off <= ANCHOR_PIXELS and across <= ANCHOR_PIXELS,
              "%s: agent %d's plate %s holds its anchor (%.1f, %.1f) within %g pixels (%.1f), centred across "
              "(%.1f)" % (name, agent, f["rect"], ax, ay, ANCHOR_PIXELS, off, across))
    for i, a in enumerate(plates):
        for b in plates[i + 1:]:
            check(not overlap(a["rect"], b["rect"]), "%s: the plates of agents %d and %d do not overlap (%s, %s)" %
                  (name, a["childId"] - PLATE_BASE, b["childId"] - PLATE_BASE, a["rect"], b["rect"]))
    wanted = target(text)
    if wanted:
        names = {a["id"]: a["name"] for a in plan["agents"]}
        mine = [f for f in plates if f["childId"] == PLATE_BASE + wanted]
        lines = [t for f in mine for t in line(f)]
        check(len(mine) == 1 and lines == [names.get(wanted)],
              "%s: the target %d has a shown plate saying %r (%s)" % (name, wanted, names.get(wanted), lines))
    now = agent_time(text)
    struck = {b["target"] for b in plan.get("blows", []) if now is not None and b["time"] <= now}
    for f in numbers:
        agent = f["childId"] - NUMBER_BASE
        if not check(agent in struck and agent in avatars,
                     "%s: the floating number over agent %d, struck by then (%s)" % (name, agent, sorted(struck))):
            continue
        hx, hy = anchor(agent, lambda height: -(height + NUMBER_ABOVE))
        x, y, fw, fh = f["rect"]
        across = abs(x + fw / 2.0 - hx)
        check(across <= ANCHOR_PIXELS and y <= hy,
              "%s: agent %d's floating number %s stands over its head (%.1f, %.1f): centred within %g pixels "
              "(%.1f), its top above" % (name, agent, f["rect"], hx, hy, ANCHOR_PIXELS, across))
    return len(plates), len(numbers)


def anchored_run_checks(plan, log_path, plate_png, number_png):
    """The captures triggered by the first plate and the first floating
    number: each shows one."""
    shots = captures(open(log_path, errors="replace").read())
    for png, what, index in ((plate_png, "name plate", 0), (number_png, "floating number", 1)):
        name = os.path.basename(png)
        tree = tree_of(png)
        if not check(png in shots and tree is not None, "%s: captured with its frame tree" % name):
            continue
        counts = anchored_checks(name, png, tree, shots[png][1], plan)
        check(counts[index] >= 1, "%s: a %s shown (%d)" % (name, what, counts[index]))
def dot_colour(marker, group):
    """The dot's RGB: the marker colour's, halved in groups 1 to 3."""
    rgb = np.array([(marker >> 16) & 255, (marker >> 8) & 255, marker & 255], dtype=float)
    return np.floor(rgb / 2) if group in COMPASS_HALVED else rgb


def compass_checks(name, png, tree, text, plan, own):
    """The compass's centre and direction, its dots' agents and their
    pixels in the picture against the model."""
    state = compass_state(text)
    rect = compass_rect(tree)
    if not check(state is not None and rect is not None, "%s: the compass shown and its lines logged" % name):
        return
    centre, direction, dots, count = state
    avatars = last_avatars(text)
    hero, cam = avatars.get(own), camera(text)
    if not check(hero is not None and cam is not None, "%s: the own character and the camera logged" % name):
        return
    place = np.array(hero[:2])
    check(np.linalg.norm(centre - place) <= COMPASS_PLACE,
          "%s: the compass centres on the own character's place within %g (%s, %s)" % (name, COMPASS_PLACE, centre,
                                                                                      place))
    look = (cam["look"] - cam["eye"])[:2]
    cosine = float(look @ direction) / max(np.linalg.norm(look) * np.linalg.norm(direction), 1e-9)
    angle = math.degrees(math.acos(max(-1.0, min(1.0, cosine))))
    check(angle <= COMPASS_DEGREES, "%s: the compass's direction %s is the camera's look in the ground plane within %g "
          "deg (%.3f deg)" % (name, direction, COMPASS_DEGREES, angle))
    agents = sorted(a["id"] for a in plan["agents"])
    check(count == len(dots) and sorted({d[0] for d in dots}) == agents,
          "%s: a dot logged for each of the agents %s (%s)" % (name, agents, [d[:2] for d in dots]))
    squares = []
    for agent, group, marker in dots:
        if agent in avatars:
            x, y = on_disc(rect, place, direction, avatars[agent][:2])
            squares.append((x, y, dot_colour(marker, group)))
    if not squares:
        return
    img = np.asarray(Image.open(png).convert("RGB")).astype(float)
    half = disc_of(rect)[2] * COMPASS_DOT
    xs, ys = [s[0] for s in squares], [s[1] for s in squares]
    x0, x1 = int(min(xs) - half - 8), int(max(xs) + half + 9)
    y0, y1 = int(min(ys) - half - 8), int(max(ys) + half + 9)
    gx, gy = np.meshgrid(np.arange(x0, x1) + 0.5, np.arange(y0, y1) + 0.5)
    # Each pixel's distance outside each square (negative inside).
    sd = np.stack([np.maximum(abs(gx - x), abs(gy - y)) - half for x, y, _ in squares])
    patch = img[y0:y1, x0:x1]
    outside = (sd >= COMPASS_EDGE).all(axis=0)
    inside = (sd <= -COMPASS_EDGE).any(axis=0) & ~(abs(sd) < COMPASS_EDGE).any(axis=0)
    if not check(outside.sum() > 0 and inside.sum() > 0, "%s: the dots' squares lie in the picture" % name):
        return
    disc = np.median(patch[outside], axis=0)
    off = abs(patch[outside] - disc).max(axis=1)
    check((off <= COMPASS_DISC_CHANGE).all(), "%s: no dot outside the model's squares: %d of %d disc pixels there "
          "differ from the disc %s by more than %d" % (name, int((off > COMPASS_DISC_CHANGE).sum()), int(outside.sum()),
                                                      disc, COMPASS_DISC_CHANGE))
    change = patch - disc
    shows = abs(change).sum(axis=2) > COMPASS_DOT_CHANGE
    check(shows[inside].all(), "%s: the dots show inside the model's squares: %d of %d pixels there are the disc's" %
          (name, int((~shows[inside]).sum()), int(inside.sum())))
    # The dots are translucent and blend over each other: a channel in which
    # every colour of the dots that may cover a pixel lies well above (or
    # below) the disc's moved up (or down) there.
    wrong = judged = 0
    for iy, ix in zip(*np.nonzero(inside)):
        over = np.array([squares[i][2] - disc for i in range(len(squares)) if sd[i, iy, ix] < COMPASS_EDGE])
        for ch in range(3):
            far = over[abs(over[:, ch]) > COMPASS_TOWARDS, ch]
            if len(far) and (np.sign(far) == np.sign(far[0])).all():
                judged += 1
                wrong += not (np.sign(change[iy, ix, ch]) == np.sign(far[0]) and
                              abs(change[iy, ix, ch]) >= COMPASS_MOVED)
    check(judged > 0 and wrong == 0, "%s: the dots' pixels move from the disc towards their marker colours: %d of %d "
          "channels do not (colours %s)" % (name, wrong, judged, [tuple(int(v) for v in s[2]) for s in squares]))


def drawing_checks(plan, log_path, pictures, click, records):
    """The click on the compass at the screen pixel click became the
    drawing of one cell under it."""
    log = open(log_path, errors="replace").read()
    shots = captures(log)
    own = next(a["id"] for a in plan["agents"] if a["key"] == 0x30000000 + plan["ownPlayer"])
    texts = [shots[png][1] for png in pictures[:2] if png in shots]
    states = [compass_state(t) for t in texts]
    tree = tree_of(pictures[0])
    rect = compass_rect(tree) if tree else None
    hero = last_avatars(texts[0]).get(own) if texts else None
    if not check(len(states) == 2 and None not in states and rect is not None and hero is not None,
                 "drawing: the compass's lines in the captures before and after the click"):
        return
    (_, before, _, _), (_, after, _, _) = states
    check(np.abs(before - after).max() <= 1e-3, "drawing: the compass's direction held across the click (%s, %s)" %
          (before, after))
    got = [[int(w) for w in r.split(":", 1)[1].split(",")] for r in records.split(";")
           if records != "-" and r.startswith("49:")]
    if not check(len(got) == 1 and len(got[0]) >= 3 and got[0][1] == 1,
                 "drawing: the world's game read one drawing of one cell (%s)" % [g[:3] for g in got]):
        return
    stroke, _, word = got[0][:3]
    check(stroke == COMPASS_FIRST_STROKE, "drawing: its stroke id %d, the first free (%d)" % (COMPASS_FIRST_STROKE,
                                                                                            stroke))
    word &= 0xFFFFFFFF
    cx = (word & 0xFFFF) - (0x10000 if word & 0x8000 else 0)
    cy = (word >> 16) - (0x10000 if word & 0x80000000 else 0)
    x, y = click
    cells = set()
    for dx in (0.0, 0.5, 1.0):
        for dy in (0.0, 0.5, 1.0):
            w = disc_to_world(rect, (x + dx, y + dy), hero[:2], before)
            cells.add((int(round(w[0] / COMPASS_CELL)), int(round(w[1] / COMPASS_CELL))))
    check((cx, cy) in cells, "drawing: its cell (%d, %d) lies under the clicked pixel (%d, %d) by the model (%s)" %
          (cx, cy, x, y, sorted(cells)))
def selection_checks(name, tree, target_agent):
    """The selection panel shown with the target's health bar while one is
    set, its three children hidden without one."""
    frames = tree["frames"]
    views = [f["id"] for f in frames if "GmView" in f.get("procs", []) and f.get("shown")]
    panels = [f for f in frames if views and f.get("parent") == views[0] and f.get("childId") == SELECTION_CHILD]
    kids = {k.get("childId"): k for k in frames if panels and k.get("parent") == panels[0]["id"]}
    if not check(len(panels) == 1 and SELECTION_CLEAR_PROC in kids.get(2, {}).get("procs", []),
                 "%s: the game view's child %d is the agent selection panel, its clear button child 2 (%s)" %
                 (name, SELECTION_CHILD, [k.get("procs") for k in kids.values()])):
        return
    shown = [c for c in (0, 1, 2) if kids.get(c) and kids[c].get("shown")]
    if not target_agent:
        check(shown == [], "%s: no target, the selection panel's children hidden (%s)" % (name, shown))
        return
    check(panels[0].get("shown") and shown == [0, 1, 2],
          "%s: the target set, the selection panel shows its three children (%s)" % (name, shown))
    bars = [k for k in frames if 0 in kids and k.get("parent") == kids[0]["id"] and k.get("childId") == 3]
    check(len(bars) == 1 and bars[0].get("shown") and bars[0]["rect"][2] > 0,
          "%s: the selection panel's status panel shows the target's health bar (%s)" %
          (name, [b["rect"] for b in bars]))


def check_run(plan, wanted, log_path, pictures, first):
    log = open(log_path, errors="replace").read()
    run = os.path.basename(log_path)
    check("Game: map %d open" % plan["map"] in log, "%s: the game's map %d opened" % (run, plan["map"]))
    own = next(a["id"] for a in plan["agents"] if a["key"] == 0x30000000 + plan["ownPlayer"])
    shots = captures(log)
    warmed = 0
    for png in pictures:
        name = os.path.basename(png)
        if not check(png in shots, "%s: captured with its state lines" % name):
            continue
        _, text = shots[png]
        tree_path = png[:-4] + ".json"
        tree = json.load(open(tree_path, encoding="utf-8")) if os.path.exists(tree_path) else None
        if check(tree is not None, "%s: its frame tree" % name):
            tree_checks(name, tree)
            warmed += warmup_checks(name, tree, text, plan, own)
            hud_effect_checks(name, tree, plan, own, png == pictures[0])
            picture_checks(name, png, tree)
            anchored_checks(name, png, tree, text, plan)
            if png == pictures[0]:
                compass_checks(name, png, tree, text, plan, own)
        camera_checks(name, text, own)
        level_checks(name, text, plan)
        got = target(text)
        if tree is not None:
            selection_checks(name, tree, got)
        dead = re.findall(r"Game: vitals %d health \S+ dead (\d+)" % wanted, text)
        if png == pictures[0]:
            check(got == 0, "%s: no target before the click (%s)" % (name, got))
        elif dead and dead[-1] != "0" and not (first and png == pictures[1]):
            # The script's blows kill the Wolf at 9.2 s of server time, which
            # a loaded host reaches within the captures: a dead target may
            # have been let go.
            check(got in (0, wanted), "%s: the clicked agent %d, dead now, is the target or none (%s)" %
                  (name, wanted, got))
        else:
            check(got == wanted, "%s: the clicked agent %d is the target (%s)" % (name, wanted, got))
    if plan.get("activations"):
        check(warmed > 0, "%s: a capture while the own character's activation ran (%d)" % (run, warmed))


def queue_entries(tree, queue, proc):
    """The frames of procedure proc in the game view's frame queue (child
    queue), with their children."""
    frames = tree["frames"]
    views = {f["id"] for f in frames if "GmView" in f.get("procs", []) and f.get("shown")}
    queues = {f["id"] for f in frames if f.get("parent") in views and f.get("childId") == queue}
    return [(f, [k for k in frames if k.get("parent") == f["id"]]) for f in frames
            if f.get("parent") in queues and proc in f.get("procs", [])]


def procs_anywhere(tree, proc):
    return [f for f in tree["frames"] if proc in f.get("procs", [])]


def chat_rows(tree):
    """The rows of the chat panel's log (the game view's child 12, its
    child 4)."""
    frames = tree["frames"]
    views = {f["id"] for f in frames if "GmView" in f.get("procs", []) and f.get("shown")}
    panels = {f["id"] for f in frames if f.get("parent") in views and f.get("childId") == CHAT_PANEL}
    logs = {f["id"] for f in frames if f.get("parent") in panels and f.get("childId") == CHAT_LOG}
    return [f for f in frames if f.get("parent") in logs and CHAT_ROW_PROC in f.get("procs", [])]


def agent_time(text):
    found = re.findall(r"Game: state frame \d+ .* agent time (\d+)", text)
    return int(found[-1]) if found else None


def tree_of(png):
    path = png[:-4] + ".json"
    return json.load(open(path, encoding="utf-8")) if os.path.exists(path) else None


def notice_checks(plan, log_path, pictures, speech_png, notice_png):
    """The plan's line in the speech window of queue 93 with the speaker's
    portrait doll (from its appearance record when the plan gives one), the
    chat log's row it adds, and the mission notice in
    queue 96 once the speech window has gone."""
    log = open(log_path, errors="replace").read()
    shots = captures(log)
    line, notice = plan["lines"][0], plan["notices"][0]
    trees = {}
    for png in (speech_png, notice_png):
        tree_path = png[:-4] + ".json"
        if check(png in shots and os.path.exists(tree_path),
                 "%s: captured with its frame tree" % os.path.basename(png)):
            trees[png] = json.load(open(tree_path, encoding="utf-8"))
    speech = trees.get(speech_png)
    if speech:
        name = os.path.basename(speech_png)
        windows = queue_entries(speech, SPEECH_QUEUE, SPEECH_PROC)
        if check(len(windows) == 1 and windows[0][0].get("shown"),
                 "%s: one speech window shown in queue %d (%d)" % (name, SPEECH_QUEUE, len(windows))):
            window, kids = windows[0]
            texts = {k.get("childId"): k.get("text", "") for k in kids}
            check(texts.get(SPEECH_TEXT_CHILD) == line["speech"] and texts.get(SPEECH_NAME_CHILD) == line["name"],
                  "%s: it says %r by %r (%s)" % (name, line["speech"], line["name"], texts))
            dolls = [k for k in kids if k.get("childId") == SPEECH_PORTRAIT_CHILD and DOLL_PROC in k.get("procs", [])]
            check(len(dolls) == 1 and dolls[0]["rect"][2:4] == [PORTRAIT, PORTRAIT],
                  "%s: its portrait doll, %d x %d (%s)" % (name, PORTRAIT, PORTRAIT, [d["rect"] for d in dolls]))
            for look in plan.get("looks", []):
                if look["agent"] == line["agent"]:
                    worn = [int(w, 16) for w in re.findall(
                        r"Hud: agent %d speaks, its portrait in its appearance record 0x([0-9a-f]+)" % line["agent"], log)]
                    check(worn and all(w == look["appearance"] for w in worn),
                          "%s: the portrait wears the speaker's appearance record %#x (%s)" %
                          (name, look["appearance"], [hex(w) for w in worn]))
        check(not procs_anywhere(speech, NOTICE_PROC) or
              not any(f.get("alpha", 0) > 0 for f in procs_anywhere(speech, NOTICE_PROC)),
              "%s: the notice waits, unseen, while the speech window shows" % name)
        # The window said its line into the chat log: a row more than in
        # the run's captures from before the line (by the server's time).
        earlier = [len(chat_rows(tree_of(png))) for png in pictures
                   if png in shots and tree_of(png) and (agent_time(shots[png][1]) or 1 << 31) < line["time"]]
        rows = len(chat_rows(speech))
        check(earlier and rows > max(earlier),
              "%s: the chat log has a row more than before the line (%d, before %s)" % (name, rows, earlier))
    shown = trees.get(notice_png)
    if shown:
        name = os.path.basename(notice_png)
        check(not procs_anywhere(shown, SPEECH_PROC), "%s: the speech window has finished" % name)
        entries = queue_entries(shown, NOTICE_QUEUE, NOTICE_PROC)
        check(len(entries) == 1 and entries[0][0].get("shown") and entries[0][0].get("alpha", 0) > 0,
              "%s: the notice shows in queue %d (%s)" % (name, NOTICE_QUEUE,
                                                          [(f.get("shown"), f.get("alpha")) for f, _ in entries]))
        said = [k.get("text") for _, kids in entries for k in kids]
        check(notice["text"] in said, "%s: it says %r (%s)" % (name, notice["text"], said))


def letterbox_bar(width, height):
    """One bar's height in pixels for a picture of that size."""
    w, h = np.float32(width), np.float32(height)
    c = h - w / np.float32(1.85)
    c = min(c, h / np.float32(2))
    c = max(c, h / np.float32(8))
    return float(c / np.float32(2))


def near_rect(a, b, slack=1.0):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def cinematic_checks(plan, log_path, png):
    """The letterbox bars, the skip button and the subtitle of the plan's
    cinematic in one capture."""
    name = os.path.basename(png)
    log = open(log_path, errors="replace").read()
    tree = tree_of(png)
    if not check(png in captures(log) and tree is not None, "%s: captured with its frame tree" % name):
        return
    img = np.asarray(Image.open(png).convert("RGB")).astype(np.int32)
    height, width = img.shape[:2]
    frames = tree["frames"]
    layers = [f for f in frames if CINEMATIC_PROC in f.get("procs", []) and f.get("shown")]
    if not check(len(layers) == 1 and near_rect(layers[0]["rect"], [0, 0, width, height]),
                 "%s: the cinematic layer covers the picture (%s)" % (name, [f["rect"] for f in layers])):
        return
    layer = layers[0]
    kids = {f.get("childId"): f for f in frames if f.get("parent") == layer["id"]}
    bar = letterbox_bar(width, height)
    model = {CINEMATIC_BOTTOM: [0, height - bar, width, bar], CINEMATIC_TOP: [0, 0, width, bar]}
    for child, rect in model.items():
        where = "bottom" if child == CINEMATIC_BOTTOM else "top"
        got = kids.get(child)
        check(got is not None and got.get("shown") and near_rect(got["rect"], rect),
              "%s: the %s bar at %s, %.2f pixels high for %d x %d (%s)" %
              (name, where, [round(v, 2) for v in rect], bar, width, height, got and got["rect"]))
    # Frames that may be drawn over the bars: the layer's own children
    # above them and every shown panel outside the layer (the HUD's), those
    # smaller than half the picture.
    inside_layer = {layer["id"]}
    for f in frames:  # depth first: a parent comes before its children
        if f.get("parent") in inside_layer:
            inside_layer.add(f["id"])
    covering = [f["rect"] for f in frames if f.get("parent") == layer["id"] and f.get("shown") and
                f.get("childId") not in (CINEMATIC_BOTTOM, CINEMATIC_TOP, CINEMATIC_FADE)]
    covering += [f["rect"] for f in frames if f["id"] not in inside_layer and f.get("shown") and
                 2 * f["rect"][2] * f["rect"][3] < width * height]
    for child, rect in model.items():
        where = "bottom" if child == CINEMATIC_BOTTOM else "top"
        top = int(math.ceil(rect[1])) + (1 if child == CINEMATIC_BOTTOM else 0)
        bottom = int(math.floor(rect[1] + rect[3])) - (1 if child == CINEMATIC_TOP else 0)
        mask = np.zeros((height, width), dtype=bool)
        mask[top:bottom, :] = True
        for r in covering:  # a pixel more round each: a text's last glyph overhangs its frame
            mask[max(0, r[1] - 1):max(0, r[1] + r[3] + 1), max(0, r[0] - 1):max(0, r[0] + r[2] + 1)] = False
        dark = np.all(img <= CINEMATIC_BLACK, axis=2)
        count = int(mask.sum())
        lit = int((mask & ~dark).sum())
        check(count > width * (bottom - top) // 4 and lit == 0,
              "%s: black in the %s bar (%d of %d uncovered pixels lit)" % (name, where, lit, count))
    between = img[int(math.ceil(bar)) + 1:int(height - bar) - 1]
    world = float(np.mean(np.any(between > CINEMATIC_BLACK, axis=2)))
    check(world > 0.5, "%s: the world shows between the bars (%.0f%% of it not black)" % (name, 100 * world))
    skip = kids.get(CINEMATIC_SKIP)
    bottom_bar = model[CINEMATIC_BOTTOM]
    check(skip is not None and skip.get("shown") and SKIP_PROC in skip.get("procs", []) and
          skip["rect"][2] > 0 and skip["rect"][3] > 0 and
          skip["rect"][1] >= bottom_bar[1] - 1 and skip["rect"][1] + skip["rect"][3] <= height + 1 and
          abs(skip["rect"][0] + skip["rect"][2] - width) <= 1,
          "%s: the skip button inside the bottom bar at its right end (%s, the bar from y %.1f)" %
          (name, skip and skip["rect"], bottom_bar[1]))
    subtitle = kids.get(CINEMATIC_SUBTITLE)
    words = plan["cinematic"]["subtitle"]
    if check(subtitle is not None and subtitle.get("shown") and subtitle.get("text") == words,
             "%s: the subtitle says %r (%s)" % (name, words, subtitle and subtitle.get("text"))):
        r = subtitle["rect"]
        check(abs(r[0] + r[2] / 2 - width / 2) <= 1 and abs(r[1] + r[3] / 2 - (height - bar / 2)) <= 1 and
              r[2] <= 0.8 * width + 1,
              "%s: the subtitle centred in the bottom bar within 0.8 w (%s)" % (name, r))


def main(argv):
    if len(argv) == 3 and argv[0] == "--click-point":
        return click_point(argv[1], int(argv[2]))
    notices = drawing = anchored = cinematic = None
    if "--drawing" in argv:
        at = argv.index("--drawing")
        argv, drawing = argv[:at] + argv[at + 4:], argv[at + 1:at + 4]
    if "--cinematic" in argv:
        at = argv.index("--cinematic")
        argv, cinematic = argv[:at] + argv[at + 3:], argv[at + 1:at + 3]
    if "--anchored" in argv:
        at = argv.index("--anchored")
        argv, anchored = argv[:at], argv[at + 1:]
    if "--notices" in argv:
        at = argv.index("--notices")
        argv, notices = argv[:at], argv[at + 1:]
    if len(argv) < 6 or (len(argv) - 2) % 4 or (notices is not None and len(notices) != 2) or \
            (anchored is not None and len(anchored) != 2):
        print(__doc__, file=sys.stderr)
        return 2
    plan = json.load(open(argv[0], encoding="utf-8"))
    wanted = int(argv[1])
    for at in range(2, len(argv), 4):
        check_run(plan, wanted, argv[at], argv[at + 1:at + 4], at == 2)
    if notices:
        notice_checks(plan, argv[2], argv[3:6], notices[0], notices[1])
    if anchored:
        anchored_run_checks(plan, argv[2], anchored[0], anchored[1])
    if cinematic:
        if len(cinematic) != 2 or len(argv) < 10:
            print(__doc__, file=sys.stderr)
            return 2
        cinematic_checks(plan, argv[2], cinematic[0])
        cinematic_checks(plan, argv[6], cinematic[1])
    if drawing:
        if len(drawing) != 3 or len(argv) < 10:
            print(__doc__, file=sys.stderr)
            return 2
        drawing_checks(plan, argv[6], argv[7:10], tuple(int(v) for v in drawing[:2]), drawing[2])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
