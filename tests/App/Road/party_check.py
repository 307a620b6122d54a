#!/usr/bin/env python3
"""Checks the road's party stage (RoadParty.cpp): one start of Vd playing
the party game (tests/Net/Peer/WorldParty.h) in a town.

Usage: party_check.py LOG RECORDS PNG x 11
       party_check.py --centre JSON PROC CHILD

The first form checks a run: its log, the party game's records of the
client's requests ("code:w,w,...;...", "-" for none), then the captures in
the stage's order (each PNG with its frame tree beside it as JSON): the
join list with Mirel's request, the formation page after the accept, the
party search, the party search after a listing's row and the ask-to-join
button were clicked, the view after the party search's key, the quest log,
the quest log after the second quest's entry was clicked, the view after
the quest log's key, the world map, its location panel, the world map
after the panel's cancel. The second prints the pixel centre
("x y", on standard error as the road reads it) of the shown frame named PROC (its child CHILD when not negative)
in a frame tree, for the run that clicks it with xdotool.

The checks, on what the program logs and draws rather than on its code:
- the state lines show the town (map 40, instance type 0), and before each
  of the first two captures the own party (the Hero leading, with Mirel's
  request, then with Mirel and no request left) and the quests with the
  active one;
- the formation page's join list shows one request row, Mirel's party's,
  with its accept button shown and enabled, and the own party's one
  player; after the click the list is hidden, no request row is left and
  the party's player rows are the Hero's and Mirel's (players 1 and 2, in
  that order, one above the other), each row drawing its frame;
- the party search (game window 47) lists each listing of the game under
  its category's group, the groups shown in the display order of a small
  model of the list (categories 1, 2, 0, 4, 3; a group without listings
  hidden; inside a group both requests, a request to, a request from, the
  others, then the sort key), and after the row's click the ask-to-join
  button is shown and enabled, as the model's size rule says (the listing's
  party and the own one within the map's limit of 8);
- the quest log (game window 57) holds both quests in two groups, the
  active one chosen: its entry's glyphs drawn in the selected colour, the
  other's in the plain one, its detail pane with its two objectives'
  rows and its description; after the second quest's entry is clicked
  that one is chosen and drawn selected, the state lines name it active,
  and its pane holds the details the server told on request: its
  description and two task rows; in both panes each row's objective text
  is drawn inside its rectangle and nowhere right of it in the row, an
  open objective in the open colour and the completed one (the second
  quest's second) in the completed grey; both windows gone after their
  keys;
- the world map holds the known fixture location's tag, whose press opens
  the location panel with its title, district chooser, travel and cancel
  buttons; the cancel button closes it;
- the battle guide never shows (the map's type is neither battle kind)
  and the formation page has no start button on this map's type;
- the server read exactly one accept (163) of Mirel's party, one
  request to join the first listed party (177, the own party listed
  naming that listing, as it has no listing of its own yet), one request
  of the second quest's details (0x13) and one choice of it (0x16), and
  no other party or quest request: the run asked nothing else of it.
"""
import json
import os
import sys

import numpy as np

from road_frames import FrameTree, capture_blocks, check, failures, records

PARTY_SEARCH, QUEST_LOG = 47, 57
TOWN = "map 40 instance 0"
OWN_PARTY, MIREL_PARTY, HERO, MIREL = 1, 2, 1, 2
MAP_LIMIT = 8
# The listings {id: (category, size, sort key)} as the party game sends
# them, and the size of the own party once Mirel has joined.
LISTINGS = {5: (1, 3, 10), 6: (3, 2, 20)}
OWN_SIZE = 2
CATEGORY_ORDER = [1, 2, 0, 4, 3]
QUESTS = {"Orb": True, "Gem": False}  # name: active
# The state lines of the own party and the quests (ids 1 and 2, the first
# active) before and after the accept.
STATE_REQUEST = f"party {OWN_PARTY} players {HERO} leader 1 requests {MIREL_PARTY} invitations none"
STATE_MEMBERS = f"party {OWN_PARTY} players {HERO} {MIREL} leader 1 requests none invitations none"
STATE_QUESTS = "quest log 1 2 active 1"
STATE_CHOSEN = "quest log 1 2 active 2"
DESCRIPTION = "Mirel lost her orb by the cube."
OBJECTIVES = 2
# The second quest, clicked: its details as the server tells them on
# request, the second objective completed.
CHOSEN, CHOSEN_NAME, CHOSEN_DESCRIPTION = 2, "Gem", "A gem sleeps under the cube."
# Text colours as drawn (the colour words 0xFFFFEAB8 and 0xFFF0F0F0).
SELECTED, PLAIN = (255, 234, 184), (240, 240, 240)
# The objectives' rows: the text of each, top to bottom, and its glyphs'
# colour as drawn (an open objective's colour word 0xFFF0F0F0, a completed
# one's 0xFFA0A0A0).
OPEN_TASK, DONE_TASK = (240, 240, 240), (160, 160, 160)
TASKS = [("Find the orb", OPEN_TASK), ("Bring it to Mirel", OPEN_TASK)]
CHOSEN_TASKS = [("Find the cube", OPEN_TASK), ("Speak to Mirel", DONE_TASK)]
ACCEPT, JOIN_REQUEST, QUEST_DETAILS, QUEST_ACTIVE = 163, 177, 0x13, 0x16
CAPTURES = ["request", "members", "search", "search asked", "search gone", "quests", "quest chosen", "quests gone",
            "map", "map panel", "map panel gone"]
# The world map's fixture location (VD_TEST_LOCATION; its tag the world
# map's child past its first eight) and the location panel's children:
# cancel, travel, district chooser, title.
LOCATION, TAG_FIRST = 41, 8
PANEL_CANCEL, PANEL_TRAVEL, PANEL_DISTRICT, PANEL_TITLE = 1, 2, 3, 10
# The party client's requests (159..185) and the quest log's (18..22).
ASKABLE = set(range(159, 186)) | set(range(18, 23))
# The formation page's children: start button, join panel; the join
# panel's accept button; the party search's ask-to-join button.
FORMATION_START, FORMATION_JOIN, JOIN_ACCEPT, SEARCH_JOIN = 0, 9, 1, 5


def model_order(listings, requests):
    """The party list's groups and rows: [(category, [listing ids])] in
    display order, empty groups left out. requests: {id: (to, from)}."""
    def rank(lid):
        to, frm = requests.get(lid, (False, False))
        return (0 if to and frm else 1 if to else 2 if frm else 3, listings[lid][2])
    groups = []
    for category in CATEGORY_ORDER:
        ids = sorted((lid for lid, (c, _, _) in listings.items() if c == category), key=rank)
        if ids:
            groups.append((category, ids))
    return groups


def model_fits(listing):
    return listings_size(listing) + OWN_SIZE <= MAP_LIMIT


def listings_size(listing):
    return LISTINGS[listing][1]


class Tree(FrameTree):
    def named(self, proc, shown=True):
        return [f for f in self.frames
                if (f["proc"] == proc or proc in f.get("procs", [])) and (f["shown"] or not shown)]

    def child(self, parent, child_id):
        return next((f for f in self.frames
                     if parent is not None and f["parent"] == parent["id"] and f["childId"] == child_id), None)

    def inside(self, ancestor, frame):
        while frame is not None:
            if frame["id"] == ancestor["id"]:
                return True
            frame = self.by_id.get(frame["parent"])
        return False


def centre(path, proc, child):
    with open(path, encoding="utf-8") as f:
        frames = json.load(f)["frames"]
    for named in frames:
        if not named["shown"] or (named["proc"] != proc and proc not in named.get("procs", [])):
            continue
        target = named if child < 0 else next(
            (f for f in frames if f["parent"] == named["id"] and f["childId"] == child), None)
        if target and target["shown"]:
            x, y, w, h = target["rect"]
            print(f"{x + w // 2} {y + h // 2}", file=sys.stderr)
            return 0
    return 1


def brightest(tree, frame):
    """The brightest drawn colour of a text frame's glyphs."""
    px = tree.pixels(frame).reshape(-1, 3)
    return tuple(int(v) for v in px[px.sum(axis=1).argmax()]) if px.size else None


def entry_texts(tree, window):
    """The quest log's entries' name texts: {name: (group id, text frame)}."""
    names = {}
    for group in tree.below(window, "QuestEntryGroup") if window else []:
        for entry in tree.below(group, "QuestChallengeEntry"):
            for text in tree.below(entry, "CtlTextMlProc"):
                names[text.get("text", "")] = (group["id"], text)
    return names


def check_tasks(tree, detail, what, want):
    """The pane's objective rows top to bottom hold the wanted texts, each
    drawn where the tree puts it (strokes inside its rectangle, none in
    its row to the right of it) in its colour."""
    rows = sorted(tree.below(detail, "QuestTask"), key=lambda f: f["rect"][1]) if detail else []
    texts = [next((t for t in tree.children(row) if t["proc"] == "CtlTextMlProc"), None) for row in rows]
    got = [t.get("text", "") if t and t["shown"] else None for t in texts]
    check(got == [text for text, _ in want], f"{what}: the objective rows' texts {[t for t, _ in want]} (got {got})")
    if tree.picture is None or got != [text for text, _ in want]:
        return
    for row, frame, (text, colour) in zip(rows, texts, want):
        rx, ry, rw, rh = row["rect"]
        x, y, w, h = frame["rect"]
        ground = np.median(tree.picture[ry:ry + rh, rx:rx + rw].reshape(-1, 3), axis=0)
        inside = tree.strokes(x, y, x + w + 1, y + h + 1, ground)
        right = tree.strokes(x + w + 3, y, rx + rw, y + h, ground)
        drawn = tuple(int(v) for v in inside[inside.sum(axis=1).argmax()]) if inside.size else None
        check(len(inside) >= 10 and len(right) == 0 and near(drawn, colour, 10),
              f"{what}: {text!r} drawn in its rectangle {frame['rect']} in {colour} within 10 ({len(inside)} text "
              f"pixels inside, {len(right)} right of it, brightest {drawn})")


def near(a, b, tolerance):
    return a is not None and max(abs(x - y) for x, y in zip(a, b)) <= tolerance


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--centre":
        return centre(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    log_path, record_text, pngs = sys.argv[1], sys.argv[2], sys.argv[3:]
    if len(pngs) != len(CAPTURES):
        print(f"usage: party_check.py LOG RECORDS PNG x {len(CAPTURES)}", file=sys.stderr)
        return 2
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    check(TOWN in log, f"the state lines show the town \"{TOWN}\"")
    blocks = capture_blocks(log)
    for png, party, quest in [(pngs[0], STATE_REQUEST, STATE_QUESTS), (pngs[1], STATE_MEMBERS, STATE_QUESTS),
                              (pngs[6], STATE_MEMBERS, STATE_CHOSEN)]:
        lines = [line.split("Game: ", 1)[1] for line in blocks.get(os.path.basename(png), []) if "Game: " in line]
        for want in (party, quest):
            got = [line for line in lines if line.split()[:1] == want.split()[:1]]
            check(got == [want], f"{os.path.basename(png)}: the state line \"Game: {want}\" (got {got})")
    trees = [Tree(p) for p in pngs]
    request, members, search, asked, search_gone, quests, chosen, quests_gone, world, panel_tree, panel_gone = trees
    for name, tree in zip(CAPTURES, trees):
        check(tree.ok, f"{name}: the capture and its frame tree were written")

    # The join list: Mirel's request, then after the accept Mirel a member.
    formation = (request.named("PtFormation") or [None])[0]
    join = request.child(formation, FORMATION_JOIN)
    entries = [f for f in request.named("PtPartyEntry") if join and request.inside(join, f)]
    check(join is not None and join["shown"] and [f["childId"] for f in entries] == [MIREL_PARTY],
          f"request: the join list shows one request row, party {MIREL_PARTY}'s (got "
          f"{[f['childId'] for f in entries]})")
    accept = request.child(join, JOIN_ACCEPT)
    check(accept is not None and accept["shown"] and accept["enabled"],
          "request: the join panel's accept button is shown and enabled")
    players = [f["childId"] for f in request.named("PtPlayerRow")]
    check(players == [HERO], f"request: the own party's one player row is the Hero's (got {players})")
    formation = (members.named("PtFormation") or [None])[0]
    join = members.child(formation, FORMATION_JOIN)
    check(formation is not None and (join is None or not join["shown"]) and not members.named("PtPartyEntry"),
          "members: the join list is hidden and no request row is left after the accept")
    rows = members.named("PtPlayerRow")
    check([f["childId"] for f in rows] == [HERO, MIREL],
          f"members: the party's player rows are the Hero's and Mirel's (got {[f['childId'] for f in rows]})")
    if len(rows) == 2:
        check(rows[0]["rect"][1] + rows[0]["rect"][3] <= rows[1]["rect"][1], "members: the Hero's row above Mirel's")
        for row in rows:
            colours = len({tuple(c) for c in members.pixels(row).reshape(-1, 3)}) if members.picture is not None else 0
            check(colours >= 2, f"members: player {row['childId']}'s row draws its frame ({colours} colours)")
    for tree, what in [(request, "request"), (members, "members")]:
        f = (tree.named("PtFormation") or [None])[0]
        start = tree.child(f, FORMATION_START)
        check(f is not None and (start is None or not start["shown"]),
              f"{what}: no start button on a map of this type")

    # The party search against the model of its list.
    window = search.window(PARTY_SEARCH)
    check(window is not None, f"search: window {PARTY_SEARCH} shows after the formation page's button")
    groups = []
    for category in search.below(window, "PtSearchPartyCategory") if window else []:
        if not category["shown"]:
            continue
        ids = [r["childId"] for r in sorted(search.below(category, "PtSearchParty"), key=lambda r: r["rect"][1])
               if r["shown"]]
        groups.append((category["rect"][1], category["childId"] - 1, ids))
    got = [(c, ids) for _, c, ids in sorted(groups)]
    want = model_order(LISTINGS, {})
    check(got == want, f"search: the listings in their categories in display order {want} (got {got})")
    window = asked.window(PARTY_SEARCH)
    join_button = asked.child(window, SEARCH_JOIN)
    first = want[0][1][0] if want else None
    fits = model_fits(first) if first else False
    check(join_button is not None and join_button["shown"] and join_button["enabled"] == fits,
          f"search asked: the ask-to-join button shown, {'enabled' if fits else 'disabled'} for listing {first} "
          f"(its {listings_size(first) if first else 0} and the own {OWN_SIZE} against the limit {MAP_LIMIT})")
    check(search_gone.window(PARTY_SEARCH) is None, "search gone: the party search's key closed it")

    # The quest log: both quests, the active one chosen.
    window = quests.window(QUEST_LOG)
    check(window is not None, f"quests: window {QUEST_LOG} shows after its key")
    names = entry_texts(quests, window)
    check(sorted(names) == sorted(QUESTS) and len({g for g, _ in names.values()}) == 2,
          f"quests: both quests {sorted(QUESTS)} in two groups (got {sorted(names)} in "
          f"{len({g for g, _ in names.values()})})")
    if quests.picture is not None:
        for name, active in QUESTS.items():
            if name not in names:
                continue
            colour = brightest(quests, names[name][1])
            want_colour = SELECTED if active else PLAIN
            check(near(colour, want_colour, 10),
                  f"quests: {name}'s glyphs in the {'selected' if active else 'plain'} colour {want_colour} "
                  f"within 10 (got {colour})")
    detail = (quests.below(window, "QuestChallengeDetail") or [None])[0] if window else None
    tasks = quests.below(detail, "QuestTask") if detail else []
    texts = [f.get("text", "") for f in quests.below(detail, "CtlTextMlProc")] if detail else []
    check(len(tasks) == OBJECTIVES and DESCRIPTION in texts,
          f"quests: the active quest's pane with its {OBJECTIVES} objective rows and its description "
          f"(got {len(tasks)} rows, texts {texts})")
    check_tasks(quests, detail, "quests", TASKS)

    # The second quest chosen: its entry selected, its details told on request.
    window = chosen.window(QUEST_LOG)
    names = entry_texts(chosen, window)
    if chosen.picture is not None and window is not None:
        for name in QUESTS:
            colour = brightest(chosen, names[name][1]) if name in names else None
            want_colour = SELECTED if name == CHOSEN_NAME else PLAIN
            check(near(colour, want_colour, 10),
                  f"quest chosen: {name}'s glyphs in the {'selected' if name == CHOSEN_NAME else 'plain'} colour "
                  f"{want_colour} within 10 (got {colour})")
    detail = (chosen.below(window, "QuestChallengeDetail") or [None])[0] if window else None
    texts = [f.get("text", "") for f in chosen.below(detail, "CtlTextMlProc")] if detail else []
    tasks = chosen.below(detail, "QuestTask") if detail else []
    check(len(tasks) == 2 and CHOSEN_DESCRIPTION in texts,
          f"quest chosen: the pane of {CHOSEN_NAME} with its 2 task rows and its description as told on request "
          f"(got {len(tasks)} rows, texts {texts})")
    check_tasks(chosen, detail, "quest chosen", CHOSEN_TASKS)
    check(quests_gone.window(QUEST_LOG) is None, "quests gone: the quest log's key closed it")

    # The world map's location and its panel.
    # The road's data has no art for the tag's icon nor the map's name: the
    # tag is there without size, the title without text.
    tags = [f["childId"] for f in world.named("GmMapCtlLocationTag", shown=False)]
    check(tags == [LOCATION + TAG_FIRST], f"map: the world map holds the one fixture location's tag (got {tags})")
    panel = (panel_tree.named("GmMapInfo") or [None])[0]
    check(panel is not None, "map panel: the location's press opens the location panel")
    title = panel_tree.child(panel, PANEL_TITLE)
    check(title is not None and title["proc"] == "CtlTextProc", "map panel: it holds its title")
    for child, what in [(PANEL_DISTRICT, "district chooser"), (PANEL_TRAVEL, "travel button"),
                        (PANEL_CANCEL, "cancel button")]:
        f = panel_tree.child(panel, child)
        check(f is not None and f["shown"] and f["enabled"], f"map panel: its {what} is shown and enabled")
    check(not panel_gone.named("GmMapInfo", shown=False), "map panel gone: its cancel button closed it")

    battle = [name for name, tree in zip(CAPTURES, trees) if tree.named("PartyBattleProc", shown=False)]
    check(not battle, f"the battle guide never opens on a map of this type (got it in {battle})")

    # What the server read.
    got = records(record_text)
    accepts = [w for code, w in got if code == ACCEPT]
    check(accepts == [[MIREL_PARTY]], f"server: one accept (163) of party {MIREL_PARTY} (got {accepts})")
    joins = [w for code, w in got if code == JOIN_REQUEST]
    check(len(joins) == 1 and joins[0][-1:] == [first],
          f"server: one request to join listing {first} (177 naming it; got {joins})")
    for code, what in [(QUEST_DETAILS, "request of its details"), (QUEST_ACTIVE, "choice")]:
        asked_for = [w for c, w in got if c == code]
        check(len(asked_for) == 1 and asked_for[0][:1] == [CHOSEN],
              f"server: one {what} ({code:#x}) of quest {CHOSEN} (got {asked_for})")
    unasked = sorted({code for code, _ in got if code in ASKABLE} - {ACCEPT, JOIN_REQUEST, QUEST_DETAILS, QUEST_ACTIVE})
    check(not unasked, f"server: no other party or quest request (got {unasked})")
    return 1 if failures() else 0


if __name__ == "__main__":
    sys.exit(main())
