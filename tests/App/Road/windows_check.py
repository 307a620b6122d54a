#!/usr/bin/env python3
"""Checks the road's windows stage (RoadWindows.cpp): one headless start of
Vd playing the windows game (tests/Net/Peer/WorldWindows.h).

Arguments: the run's log, the windows game's records of the client's
requests ("code:w,w,...;...", "-" for none), then the captures in the
stage's order (each PNG with its frame tree beside it as JSON):
the inventory with the backpack open by its key, during the drag of the
backpack's third item held over the bar's second place (that bag opened),
after the drop on that bag's third cell, with the backpack again after a
click on the bar's first place; the deck builder, the attributes, the guild
window, the world map in its far view, after the click in it, after its
close button; the NPC window, and the view after its answer.

The checks, on what the program logs and draws rather than on its code:
- the state lines show the gold and the four items in their bags as the
  server sent them;
- the frame trees show the inventory (game window 35) with the bag grid the
  key, the held drag and the click asked for (its child id the bag, a cell a
  place: ten for the backpack, five for the second bag), then windows 28,
  26 and 32 each at
  its capture and gone at the next, the world map (child 133) shown and
  gone after its close button (its state lines: far view, then close after
  the click in it, then none), the NPC window (43) with its text and the
  two answers in the server's order, and gone after the answer;
- the moved item's state line names bag 1;
- the deck builder's skill list holds one row for each skill of the pool
  (its rows' ids the skills), and its attribute list one row for each of
  the Hero's four attributes, the run's click on the third one's raise
  button; the state lines go from the script's ranks and points to the
  server's answer (that rank one higher, its cost spent, no change
  pending);
- the guild window's roster holds the member categories in the order
  leader, officers, members, guests (ranks 5 to 2), each with the script's
  member under its name, and the message of the day shows; in the picture
  each member's name is drawn inside its text's rectangle and nowhere to
  the right of it in its row, the online members brighter than the
  offline;
- the pictures: each filled cell's interior (inset 8 pixels) holds its
  item's icon colour within 2 per channel, and no empty cell shows an
  icon: the backpack's first two cells after the move
  (its third empty), the second bag's first and third;
- the server read exactly one move (120) of the third item to the second
  bag's third cell, one raise (15) of the third attribute, one NPC answer
  (65) with the second answer's value, and no other item, attribute or
  gadget request: the run asked nothing else of it.
"""
import os
import sys

import numpy as np

from road_frames import FrameTree, capture_blocks, check, failures, records


VIEW_NAME = "GmView"
INVENTORY, DECK_BUILDER, ATTRIBUTES, GUILD, NPC, WORLD_MAP = 35, 28, 26, 32, 43, 133
GOLD = 2500
ITEMS = [(160, 0, 4), (161, 0, 1), (162, 0, 9), (163, 1, 1)]  # item, bag, quantity
# The items' icons (tests/worldgen/world.py's solid-colour pictures), RGB.
ICONS = {160: (200, 40, 40), 161: (40, 170, 60), 162: (50, 80, 210), 163: (220, 190, 40)}
BACKPACK_SLOTS, BAG_SLOTS = 10, 5
MOVED, BAG_ID, MOVED_TO = 162, 311, 2  # the third item, bag 1's id and its third cell
MOVE_CODE = 120
ANSWERS = [701, 702]
ANSWER_TEXTS = ["Turn back", "Walk on"]
PAGE_TEXT = "The Wolf eyes you. Will you pass?"
ANSWER_CODE = 65
SKILL_POOL = [1, 2, 3, 4, 5, 6]
ATTRIBUTE_ROWS = 4
# The Hero's attributes {attribute: rank} and free points as the script
# gives them; the run raises the third (rank 4 to 5 costs 5 points) through
# the raise button at RAISE_AT, and the server answers with the new values.
HERO = 11
HERO_ATTRIBUTES = {0: 3, 1: 2, 2: 4, 3: 1}
FREE_POINTS = 40
RAISED, RAISED_RANK, POINTS_LEFT = 2, 5, 35
RAISE_AT = (262, 315)
RAISE_CODE = 15
MEMBERS = [(5, "Hero"), (4, "Ardith Vale"), (3, "Corrin Marsh"), (2, "Dessa Holt")]  # rank, name
MEMBERS_ONLINE = [True, False, True, False]
MOTD = "Meet at the gate at dusk."
# The client's requests the run must not make: items (111..136), lowering
# an attribute (14), a gadget's answer (89).
UNASKED = (set(range(111, 137)) | {14, 89}) - {MOVE_CODE}


class Tree(FrameTree):
    VIEW_NAME = VIEW_NAME

    def interior(self, frame, inset=8):
        return self.pixels(frame, inset)


def attribute_states(log):
    """The controlled character's attributes at each capture, in order:
    (free points, changes pending, {attribute: (rank, effective)})."""
    states = []
    for line in log.splitlines():
        words = line.split("Game: ", 1)[-1].split() if "Game: " in line else []
        if words[:3] == ["attribute", "points", "free"] and len(words) >= 6:
            states.append((int(words[3]), int(words[5]), {}))
        elif words[:1] == ["attribute"] and len(words) >= 6 and states and words[1].isdigit():
            states[-1][2][int(words[1])] = (int(words[3]), int(words[5]))
    return states


def contains(point, frame):
    x, y, w, h = frame["rect"]
    return x <= point[0] < x + w and y <= point[1] < y + h


def ink(tree, x0, y0, x1, y1, ground):
    """The text strokes of the picture's box [x0, x1) x [y0, y1), as their
    brightness."""
    return tree.strokes(x0, y0, x1, y1, ground).sum(axis=1)


def check_member_ink(tree, window, name_frames):
    """Each member's name is drawn where the frame tree puts its text:
    strokes inside the name's rectangle, none in its row to the right of it
    (within the window), and the online members' names brighter than the
    offline ones'."""
    if window is None or tree.picture is None:
        check(False, "guild: the window's picture and tree for the member rows")
        return
    wx, wy, ww, wh = window["rect"]
    brightest = {}
    for (_, name), online in zip(MEMBERS, MEMBERS_ONLINE):
        frame = name_frames.get(name)
        if frame is None:
            check(False, f"guild: member {name!r} has a shown name text in the tree")
            continue
        x, y, w, h = frame["rect"]
        # The ground: the window's fill, most of the row's band across it.
        ground = np.median(tree.picture[y:y + h, wx + 8:wx + ww - 8].reshape(-1, 3), axis=0)
        inside = ink(tree, x, y, x + w + 1, y + h + 1, ground)
        right = ink(tree, x + w + 3, y, wx + ww - 8, y + h, ground)
        check(inside.size >= 10 and right.size == 0,
              f"guild: member {name!r}'s name drawn in its rectangle {frame['rect']} ({inside.size} text pixels "
              f"inside, {right.size} right of it in the row)")
        brightest[name] = (online, int(inside.max()) if inside.size else 0)
    online = [b for on, b in brightest.values() if on]
    offline = [b for on, b in brightest.values() if not on]
    if online and offline:
        check(min(online) > max(offline), f"guild: online members' names brighter than offline ones' "
                                          f"(online {online}, offline {offline})")


def open_grid(tree):
    """The inventory's shown bag grid: (bag, its cells in cell order)."""
    inv = tree.window(INVENTORY)
    grids = [f for f in tree.children(inv) if f["proc"] == "InvBag" and f["shown"]]
    if len(grids) != 1:
        return None, []
    cells = sorted((f for f in tree.children(grids[0]) if f["proc"] == "InvSlot"), key=lambda f: f["childId"])
    return grids[0]["childId"], cells


def main():
    log_path, record_text, pngs = sys.argv[1], sys.argv[2], sys.argv[3:]
    if len(pngs) != 12:
        print("usage: windows_check.py LOG RECORDS PNG x 12", file=sys.stderr)
        return 2
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    check(f"Game: gold {GOLD}" in log, f"the state lines show the gold {GOLD}")
    for item, bag, quantity in ITEMS:
        line = f"Game: item {item} in bag {bag} quantity {quantity}"
        check(line in log, f"the state lines show \"{line}\"")

    line = f"Game: item {MOVED} in bag 1 quantity"
    check(line in log, f"the state lines show the moved item \"{line}\"")
    trees = [Tree(p) for p in pngs]
    backpack, held, bag, again, skills, character, guild, far, close, mapgone, npc, npcgone = trees
    for name, tree in zip(["backpack", "drag", "bag", "again", "skills", "character", "guild", "world map far",
                           "world map click", "world map gone", "npc", "npc gone"], trees):
        check(tree.ok, f"{name}: the capture and its frame tree were written")

    # The inventory and its bags.
    for tree, what, want_bag, slots in [(backpack, "the backpack's key", 0, BACKPACK_SLOTS),
                                        (held, "the drag held over the second place", 1, BAG_SLOTS),
                                        (bag, "the drop", 1, BAG_SLOTS),
                                        (again, "a click on the first place", 0, BACKPACK_SLOTS)]:
        check(tree.window(INVENTORY) is not None, f"inventory: window {INVENTORY} shows after {what}")
        got, cells = open_grid(tree)
        check(got == want_bag and len(cells) == slots,
              f"inventory: after {what} bag {want_bag}'s grid shows with {slots} cells (got bag {got}, "
              f"{len(cells)} cells)")
    # Each filled cell shows its item's solid-colour icon; an empty cell
    # none of them. (The icons' files come from the file server as the
    # cells first ask: the first capture may be before they have.)
    for tree, what, filled_cells in [(again, "the backpack after the move", {0: 160, 1: 161}),
                                     (bag, "the second bag", {0: 163, MOVED_TO: MOVED})]:
        _, cells = open_grid(tree)
        if not cells or tree.picture is None:
            continue
        iconed = []
        for n, cell in enumerate(cells):
            inside = tree.interior(cell).reshape(-1, 3)
            if n in filled_cells:
                want = np.array(ICONS[filled_cells[n]])
                worst = int(np.abs(inside - want).max()) if inside.size else 255
                check(worst <= 2, f"inventory: {what}'s cell {n} holds item {filled_cells[n]}'s icon colour "
                                  f"{list(want)} within 2 (worst {worst})")
            else:
                iconed += [n for rgb in ICONS.values()
                           if inside.size and np.abs(inside.mean(axis=0) - np.array(rgb)).max() <= 16]
        check(not iconed, f"inventory: {what}'s empty cells show no item's icon (got icons in {iconed})")

    # The deck builder lists the pool's skills, each once, and the four
    # attributes.
    deck = skills.window(DECK_BUILDER)
    lists = skills.below(deck, "CtlFrameListSelProc") if deck else []
    # The skills sit in the innermost list, under their profession's group.
    rows = sorted(row["childId"] for row in skills.children(lists[-1])) if lists else []
    check(rows == SKILL_POOL, f"deck builder: the skill list's rows are the pool {SKILL_POOL} (got {rows})")
    attribute_rows = skills.below(deck, "AttribListItem") if deck else []
    check(len(attribute_rows) == ATTRIBUTE_ROWS,
          f"deck builder: the attribute list has the Hero's {ATTRIBUTE_ROWS} rows (got {len(attribute_rows)})")

    # The raise: the clicked point is the third attribute's raise button in
    # the deck builder's tree; the state lines go from the script's ranks
    # and points to the server's answer with no change left pending.
    raise_rows = [row for row in attribute_rows if row["childId"] == RAISED]
    buttons = [f for row in raise_rows for f in skills.children(row) if f["proc"] == "AttribBtnInc"]
    check(len(buttons) == 1 and contains(RAISE_AT, buttons[0]),
          f"deck builder: the click at {RAISE_AT} lands on attribute {RAISED}'s raise button "
          f"(got {[b['rect'] for b in buttons]})")
    states = attribute_states(log)
    start = {a: rank for a, (rank, _) in states[0][2].items()} if states else {}
    check(bool(states) and states[0][0] == FREE_POINTS and start == HERO_ATTRIBUTES,
          f"attributes: the first capture shows the script's ranks {HERO_ATTRIBUTES} and {FREE_POINTS} free points "
          f"(got {states[0] if states else None})")
    final = states[-1] if states else None
    want = {**{a: (r, r) for a, r in HERO_ATTRIBUTES.items()}, RAISED: (RAISED_RANK, RAISED_RANK)}
    check(final is not None and final[:2] == (POINTS_LEFT, 0) and final[2] == want,
          f"attributes: after the server's answer attribute {RAISED} is at rank {RAISED_RANK}, "
          f"{POINTS_LEFT} points free, nothing pending (got {final})")

    # The guild roster: one category a rank, the ranks' order leader first;
    # a category without members (the invited, kept for the invitations)
    # is no member's.
    roster = guild.window(GUILD)
    lists = guild.below(roster, "CtlFrameListSelProc") if roster else []
    categories = sorted(guild.children(lists[0]), key=lambda f: f["rect"][1]) if lists else []
    found, name_frames = [], {}
    for category in categories:
        inner = [f for f in guild.children(category) if f["proc"] == "CtlFrameListSelProc"]
        for row in (guild.children(inner[0]) if inner else []):
            name = " ".join(guild.texts(row))
            found.append((category["childId"], name))
            name_frames[name] = next((f for f in guild.children(row) if f.get("text") == name and f["shown"]), None)
    check(found == MEMBERS, f"guild: the roster's categories in rank order with the script's members {MEMBERS} "
                            f"(got {found})")
    check_member_ink(guild, roster, name_frames)
    check(any(MOTD in t for t in guild.texts(roster)) if roster else False,
          f"guild: the message of the day \"{MOTD}\" shows")

    # Windows 28, 26 and 32: each shown at its capture, closed by its key
    # before the next.
    order = [(skills, DECK_BUILDER, "the deck builder (K)"), (character, ATTRIBUTES, "the attributes (H)"),
             (guild, GUILD, "the guild window (G)")]
    for n, (tree, wid, what) in enumerate(order):
        check(tree.window(wid) is not None, f"{what}: window {wid} shows")
        if n + 1 < len(order):
            check(order[n + 1][0].window(wid) is None, f"{what}: gone again at the next capture")
    check(again.window(DECK_BUILDER) is None and skills.window(INVENTORY) is None,
          "the inventory's key closed it before the deck builder opened")

    # The world map: shown by M, still after the click in its far view,
    # gone after its close button.
    check(far.window(WORLD_MAP) is not None, f"world map: child {WORLD_MAP} shows after M")
    check(close.window(WORLD_MAP) is not None, "world map: a click in its far view keeps it")
    check(mapgone.window(WORLD_MAP) is None, "world map: its close button closed it")
    blocks = capture_blocks(log)
    for png, want in [(pngs[7], "far"), (pngs[8], "close"), (pngs[9], None)]:
        views = [line.split("Game: world map view ", 1)[1] for line in blocks.get(os.path.basename(png), [])
                 if "Game: world map view " in line]
        check(views == ([want] if want else []),
              f"world map: the state lines at {os.path.basename(png)} give its view {want or 'none'} (got {views})")

    # The NPC window: its text and the two answers in the server's order.
    window = npc.window(NPC)
    check(window is not None, f"npc: window {NPC} shows the Wolf's page")
    answers = [f for f in npc.below(window, "NpcAnswerBtnProc") if f["shown"]]
    texts = [" ".join(npc.texts(a)) for a in answers]
    check(len(answers) == 2 and all(want in got for want, got in zip(ANSWER_TEXTS, texts)),
          f"npc: the two answers in order {ANSWER_TEXTS} (got {texts})")
    if len(answers) == 2:
        check(answers[0]["rect"][1] < answers[1]["rect"][1], "npc: the first answer above the second")
    check(any(PAGE_TEXT in t for t in npc.texts(window)), f"npc: the page's text \"{PAGE_TEXT}\" shows")
    check(npcgone.window(NPC) is None, "npc: the server's empty page closed the window after the answer")

    # What the server read.
    got = records(record_text)
    moves = [w for code, w in got if code == MOVE_CODE]
    check(moves == [[MOVED, BAG_ID, MOVED_TO]], f"server: one move (120) of item {MOVED} to bag {BAG_ID}'s cell "
                                                f"{MOVED_TO} (got {moves})")
    answered = [w for code, w in got if code == ANSWER_CODE]
    check(answered == [[ANSWERS[1]]], f"server: one NPC answer (65) with the second answer's value {ANSWERS[1]} "
                                      f"(got {answered})")
    raises = [w for code, w in got if code == RAISE_CODE]
    check(len(raises) == 1 and len(raises[0]) == 3 and raises[0][0] == HERO and raises[0][2] == RAISED,
          f"server: one raise (15) of the Hero's attribute {RAISED} {{agent, change, attribute}} (got {raises})")
    unasked = sorted({code for code, _ in got if code in UNASKED})
    check(not unasked, f"server: no other item, attribute or gadget request (got {unasked})")
    return 1 if failures() else 0


if __name__ == "__main__":
    sys.exit(main())
