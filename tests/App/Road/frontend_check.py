#!/usr/bin/env python3
"""Checks a run of Vd from its log-in screen to the game (the road's stage
"frontend") from its log and its captured pictures with their frame trees
(the JSON beside each picture).

Arguments: [--created NAME] LOG PICTURE.png...

The log: one "OnAccountLogin err=0"; the screens ("Ui: screen <name>") in
the order log-in, character select, [play-style, character creation,]
load screen, game, the game last; the roster ("Ui: roster ...") names Hero
and Mirel by the time character select shows; the game's state line names
map 40. With --created: the run went through the play-style page and
creation's steps 0 to 5 in order ("Ui: creation step N") before the load
screen, creation made NAME and the account changed to it with result 0
(the created character plays at once: character select, which holds the
roster, does not come again).
The pictures, each known by its file's name: each the window's size, its
tree beside it with the screen's frame shown (the log-in screen's account
field, UiCharSelect, UiPlayStyle, creation's first, appearance and name
pages, UiLoadScreen, GmView). Where the screen's art has settled, the generated
art's colours (tests/worldgen/skins.py, within 2 a channel) at the free
interior points of the frames the tree names (inside the frame, outside
the frames shown over it): the log-in screen's dialog (its
background), its buttons (one of the button faces) and its bottom band
("BottomBar", child 0 of the log-in frame); character select
once settled (xvfb-character-select.png): "Play" and the selector's band,
and each card on the band holds a portrait, not only its frame's
materials; creation's appearance step (create-appearance.png): the four
pickers each with its background plate, the active one's lit
showing the plate's art, and a selection band drawn (its art lit: every
channel at least the art's, green and blue alike and above red); the load
screen: its band and the styled
bar's frame, unless the load screen had begun to fade out (its alpha
in the tree). The log-in screen as typed into (login-typed.png, the
driver's picture of the window before Return, with the log-in screen's
tree): the account field ("EditAccount") holds glyph pixels, the password
field ("EditPassword") exactly seven glyph runs, the '*' of seven typed
characters. The game view's picture is no flat clear
colour inside the view's rectangle: the map drew (at least 200 distinct
colours and a spread of more than 10 levels a channel).

Prints "ok   <what>" or "FAIL <what>" a check on standard error; exits 1
when a check failed, 2 on bad arguments.
"""
import json
import os
import re
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
import skins  # noqa: E402  (the generated art's table)

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1


def screens(log):
    out = []
    for name in re.findall(r"Ui: screen (\S+)", log):
        if not out or out[-1] != name:
            out.append(name)
    return out


def is_subsequence(wanted, got):
    it = iter(got)
    return all(any(w == g for g in it) for w in wanted)


def tree_frame(tree, proc):
    for f in tree["frames"]:
        if proc in f.get("procs", []) and f.get("shown"):
            return f
    return None


# The frame each picture shows, by the end of its file's name (the longest
# end that matches).
PICTURES = (("login.png", "ActCtlLoginAccountField"), ("login-typed.png", "ActCtlLoginAccountField"),
            ("character-select.png", "UiCharSelect"), ("play-style.png", "UiPlayStyle"),
            ("create-first-step.png", "CrChapter"), ("create-appearance.png", "CrAppearance"),
            ("character-create.png", "CrName"),
            ("load-screen.png", "UiLoadScreen"), ("game.png", "GmView"))

# The generated art's colours by archive id, as RGB (the table is BGRA).
ART = {i: np.array([row[2], row[1], row[0]], dtype=np.int64) for i, row in skins.SKINS.items()}
DIALOG = 134710
BOTTOM_BAND = 164426
BUTTON_FACES = (134703, 134705, 134704, 134702, 195338)
SELECTOR_BAND, CARD_BORDER = 200570, 164397
PLATE = 164437  # the front end's background plate: the appearance pickers' backgrounds
SELECTION_BAND = 164397  # the animated selection's band, drawn lit (brighter, its hue kept)
LOAD_BAND, BAR_FRAME = 205453, 205424
GLYPH_CONTRAST = 40  # a glyph pixel differs from the field's own colour by more, in some channel


def children(tree, frame):
    return [f for f in tree["frames"] if f.get("parent") == frame["id"]]


def child(tree, frame, *ids):
    """The frame reached by child ids from frame (a shown one where ids repeat)."""
    for i in ids:
        if frame is None:
            return None
        found = [f for f in children(tree, frame) if f.get("childId") == i]
        frame = next((f for f in found if f.get("shown")), found[0] if found else None)
    return frame


def free_points(tree, frame, siblings=False, step=4, inset=3):
    """Points inside frame's rectangle, inset, outside every shown frame
    drawn over it: its smaller descendants and, with siblings, its shown
    siblings smaller than the window."""
    x, y, w, h = frame["rect"]
    over, parents = [], {frame["id"]}
    while parents:
        found = [f for f in tree["frames"] if f.get("parent") in parents]
        over += found
        parents = {f["id"] for f in found}
    window = (tree.get("width", 1024), tree.get("height", 768))
    if siblings:
        over += [f for f in tree["frames"] if f.get("parent") == frame.get("parent") and f["id"] != frame["id"] and
                 (f["rect"][2], f["rect"][3]) != window]
    # A descendant as large as the frame (a view of its whole area) says
    # nothing of where it draws.
    others = [f["rect"] for f in over if f.get("shown") and f["rect"][2] > 0 and f["rect"][3] > 0 and
              f["rect"] != frame["rect"]]
    points = []
    for py in range(y + inset, y + h - inset, step):
        for px in range(x + inset, x + w - inset, step):
            if not any(ox - 1 <= px <= ox + ow and oy - 1 <= py <= oy + oh for ox, oy, ow, oh in others):
                points.append((px, py))
    return points


def art_share(picture, points, art):
    """The share of points whose colour is art's within 2 a channel."""
    inside = [(px, py) for px, py in points if 0 <= py < picture.shape[0] and 0 <= px < picture.shape[1]]
    if not inside:
        return 0.0
    colours = np.array([picture[py, px] for px, py in inside])
    return float((np.abs(colours - art).max(axis=1) <= 2).mean())


def check_art(name, picture, tree, frame, what, ids, share=0.9, siblings=False):
    """frame's free interior shows one of ids' colours at share of its points."""
    if frame is None or not frame.get("shown"):
        check(False, "%s: %s shown in the tree" % (name, what))
        return
    points = free_points(tree, frame, siblings)
    best = max(ids, key=lambda i: art_share(picture, points, ART[i]))
    got = art_share(picture, points, ART[best])
    check(len(points) >= 4 and got >= share, "%s: %s shows the art %s at %.0f%% of %d free points" % (
        name, what, best, 100 * got, len(points)))


def glyph_difference(picture, rect):
    """How far each pixel of rect lies from its most common colour (the
    field's back), the largest channel's difference."""
    x, y, w, h = rect
    region = picture[y + 2:y + h - 2, x + 2:x + w - 2]
    values, counts = np.unique(region.reshape(-1, 3), axis=0, return_counts=True)
    return np.abs(region - values[counts.argmax()]).max(axis=2)


def glyph_runs(difference):
    """The glyphs in a row of like glyphs: the peaks of the column profile.
    Small glyphs set closely touch where their smoothed edges meet, so the
    columns between two are fainter, not empty: a peak is a column at least
    half the strongest, no weaker than its neighbours, three or more columns
    from the last peak. Columns of the caret count for nothing."""
    # The caret, a line through the field's whole height, is no glyph.
    glyph = difference > GLYPH_CONTRAST
    caret = glyph.sum(axis=0) > 0.6 * difference.shape[0]
    profile = np.where(caret, 0, difference.sum(axis=0))
    if not len(profile) or profile.max() <= 0:
        return 0
    peaks, last = 0, -10
    for i, v in enumerate(profile):
        left = profile[i - 1] if i else 0
        right = profile[i + 1] if i + 1 < len(profile) else 0
        if v >= profile.max() / 2 and v >= left and v >= right and i - last >= 3:
            peaks, last = peaks + 1, i
    return peaks


def check_cards(name, picture, tree, band):
    """Each card on the selector's band holds a portrait: the band's free
    area (clear of the screen's buttons) falls into runs of columns that are
    not the band's colour, the cards; each shows pixels far from its frame's
    materials (body and border, however lit) and from the band."""
    x, y, w, h = band["rect"]
    free = np.zeros((h, w), dtype=bool)
    for px, py in free_points(tree, band, siblings=True, step=1, inset=0):
        if y <= py < y + h and x <= px < x + w:
            free[py - y, px - x] = True
    region = picture[y:y + h, x:x + w]
    card = (np.abs(region - ART[SELECTOR_BAND]).max(axis=2) > 2) & free
    columns = card.any(axis=0)
    cards, start = [], None
    for i, on in enumerate(list(columns) + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            if i - start >= 8:
                cards.append((start, i))
            start = None
    # Hero's and Mirel's cards always stand on the band; the empty slot's
    # card is at times not drawn yet when the picture is taken (seen in
    # about half of the runs, with the pre-game scene's floor drawn in its
    # place), so it is checked when it shows, as every card is below.
    check(len(cards) >= 2, "%s: the characters' cards on the band (%d)" % (name, len(cards)))
    for left, right in cards:
        pixels = region[:, left:right][card[:, left:right]]
        far = np.ones(len(pixels), dtype=bool)
        for art in (164307, CARD_BORDER, SELECTOR_BAND):
            far &= np.abs(pixels - ART[art]).max(axis=1) > 40
        share = float(far.mean()) if len(pixels) else 0.0
        check(share > 0.2, "%s: the card at x %d..%d holds a portrait, not only its frame (%.0f%% of it)" % (
            name, x + left, x + right, 100 * share))


def opacity(tree, frame):
    """The frame's alpha with its parents' (1 where the tree names none)."""
    by_id = {f["id"]: f for f in tree["frames"]}
    alpha = 1.0
    while frame is not None:
        alpha *= frame.get("alpha", 1.0)
        frame = by_id.get(frame.get("parent"))
    return alpha


def check_appearance(name, picture, tree):
    """The four pickers with their plates, the active one's at full
    strength showing the plate's art, and a selection band drawn."""
    group = tree_frame(tree, "CrAppearance")
    pickers = [f for f in children(tree, group) if "CrAppearancePick" in f.get("procs", [])] if group else []
    check(len(pickers) == 4, "%s: the four pickers in the tree (%d)" % (name, len(pickers)))
    lit, band_pixels = None, 0
    for p in pickers:
        plate, band = child(tree, p, 0), child(tree, p, 2)
        check(plate is not None and plate.get("shown") and plate["rect"][2] >= 300,
              "%s: the picker at %s has its plate" % (name, p["rect"][:2]))
        if plate is not None and (lit is None or opacity(tree, plate) > opacity(tree, lit)):
            lit = plate
        if band is not None and band.get("shown"):
            x, y, w, h = band["rect"]
            region = picture[max(y, 0):y + h, max(x, 0):x + w].reshape(-1, 3)
            art = ART[SELECTION_BAND]
            glow = (region >= art - 2).all(axis=1) & (np.abs(region[:, 1] - region[:, 2]) <= 20) & \
                (np.minimum(region[:, 1], region[:, 2]) - region[:, 0] >= 60)
            band_pixels += int(glow.sum())
    # The hovered picker fades in over half a second of real time, which
    # a loaded host may not have given it by the capture's frame.
    strength = opacity(tree, lit) if lit is not None else 0.0
    check(strength >= 0.5, "%s: the active picker's plate lit (%.2f)" % (name, strength))
    if lit is not None and strength >= 0.99:
        check_art(name, picture, tree, lit, "the active picker's plate", (PLATE,), share=0.5, siblings=True)
    check(band_pixels >= 40, "%s: a selection band drawn (%d pixels of its lit art)" % (name, band_pixels))


def check_screen_art(name, picture, tree):
    if name.endswith("login.png"):
        dialog = tree_frame(tree, "ActDlgLogin")
        check_art(name, picture, tree, dialog, "the login dialog", (DIALOG,))
        buttons = [f for f in tree["frames"] if f.get("shown") and f.get("procs") == ["CtlBtnProc", "CtlDefProc"] and
                   f["rect"][2] >= 40 and f["rect"][3] >= 20 and
                   f.get("parent") in (dialog["id"] if dialog else None, (tree_frame(tree, "ActFrLogin") or {}).get("id"))]
        check(len(buttons) >= 2, "%s: the dialog's and the screen's buttons in the tree (%d)" % (name, len(buttons)))
        for b in buttons:
            check_art(name, picture, tree, b, "the button at %s" % (b["rect"][:2],), BUTTON_FACES)
        # The band lies under the screen's buttons along the lower edge.
        check_art(name, picture, tree, child(tree, tree_frame(tree, "ActFrLogin"), 0), "the bottom band",
                  (BOTTOM_BAND,), siblings=True)
    elif name.endswith("login-typed.png"):
        legacy = tree_frame(tree, "ActCtlLoginLegacy")
        account, password = tree_frame(tree, "ActCtlLoginAccountField"), child(tree, legacy, 4)
        if account is None or password is None:
            check(False, "%s: the account and password fields in the tree" % name)
            return
        typed = int((glyph_difference(picture, account["rect"]) > GLYPH_CONTRAST).sum())
        check(typed >= 40, "%s: EditAccount holds the typed glyphs (%d pixels)" % (name, typed))
        runs = glyph_runs(glyph_difference(picture, password["rect"]))
        check(runs == 7, "%s: EditPassword holds seven '*' (%d glyph runs)" % (name, runs))
    elif name.endswith("xvfb-character-select.png"):
        select = tree_frame(tree, "UiCharSelect")
        check_art(name, picture, tree, child(tree, select, 7), "\"Play\"", BUTTON_FACES)
        band = child(tree, select, 21)
        # The cards stand on the band: half its free points are enough.
        check_art(name, picture, tree, band, "the selector's band", (SELECTOR_BAND,), share=0.5)
        if band is not None:
            check_cards(name, picture, tree, band)
    elif name.endswith("create-appearance.png"):
        check_appearance(name, picture, tree)
    elif name.endswith("load-screen.png"):
        screen = tree_frame(tree, "UiLoadScreen")
        shown = opacity(tree, screen)
        if shown < 1.0:
            # Its fade-out began (the game's agent came) before the capture:
            # the scene shows through, so no colour is the art's.
            print("skip %s: the load screen fades (alpha %.3f), its art is not checked" % (name, shown),
                  file=sys.stderr, flush=True)
            return
        check_art(name, picture, tree, child(tree, screen, 0), "the band", (LOAD_BAND,), siblings=True)
        check_art(name, picture, tree, child(tree, screen, 2), "the styled bar's frame", (BAR_FRAME,))


def check_log(log, created):
    check(log.count("OnAccountLogin err=0") == 1, "one login, result 0 (\"OnAccountLogin err=0\" %d times)"
          % log.count("OnAccountLogin err=0"))
    seen = screens(log)
    wanted = ["log-in", "character-select"] + (["play-style", "character-create"] if created else []) + \
        ["load-screen", "game"]
    check(is_subsequence(wanted, seen) and seen and seen[-1] == wanted[-1],
          "the screens in order %s (seen: %s)" % (", ".join(wanted), ", ".join(seen)))
    before_select = log.split("Ui: screen character-select")[0]
    rosters = re.findall(r"Ui: roster (.*)", before_select)
    names = [n.strip() for n in rosters[-1].split(",")] if rosters else []
    check("Hero" in names and "Mirel" in names, "the roster names Hero and Mirel (%s)" % ", ".join(names))
    if created:
        # The screen's first step is logged as it is made, before the
        # machine's frame end names the screen.
        during = log.split("Ui: screen play-style", 1)[-1].split("Ui: screen load-screen")[0]
        steps = [int(n) for n in re.findall(r"Ui: creation step (\d+)", during)]
        check(steps == list(range(6)), "creation's steps 0 to 5 in order (%s)" % steps)
        after = log.split("Ui: creation step 5", 1)[-1].split("Ui: screen load-screen")[0]
        made = re.findall(r"Ui: creation made its character (.*); the account changes to it", after)
        changed = re.findall(r"Ui: creation's change of character: result (-?\d+)", after)
        check(made == [created] and changed == ["0"],
              "creation made %s and the account changed to it (made %s, results %s)" % (created, made, changed))
    state = re.search(r"Game: state frame \d+ map (\d+)", log)
    check(state is not None and state.group(1) == "40", "the game's state line names map 40")


def check_picture(png):
    name = os.path.basename(png)
    proc = next((p for end, p in sorted(PICTURES, key=lambda e: -len(e[0])) if name.endswith(end)), None)
    if proc is None:
        print("a picture of no known screen: %s" % name, file=sys.stderr)
        sys.exit(2)
    if not os.path.exists(png):
        check(False, "%s written" % name)
        return
    picture = np.asarray(Image.open(png).convert("RGB")).astype(np.int64)
    check(picture.shape == (768, 1024, 3), "%s is the window's 1024 x 768" % name)
    with open(png[:-4] + ".json", encoding="utf-8") as f:
        tree = json.load(f)
    frame = tree_frame(tree, proc)
    check(frame is not None, "%s: its tree shows %s" % (name, proc))
    if frame is None or picture.shape[:2] != (tree.get("height", 768), tree.get("width", 1024)):
        return
    check_screen_art(name, picture, tree)
    if proc != "GmView":
        return
    x, y, w, h = frame["rect"]
    region = picture[max(y, 0):y + h, max(x, 0):x + w].reshape(-1, 3)
    colours = len(np.unique(region, axis=0))
    spread = int((region.max(axis=0) - region.min(axis=0)).min()) if len(region) else 0
    check(colours >= 200 and spread > 10,
          "%s: the map drew inside the game view (%d colours, spread %d)" % (name, colours, spread))


def main():
    args = sys.argv[1:]
    created = None
    if args[:1] == ["--created"] and len(args) >= 2:
        created, args = args[1], args[2:]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    with open(args[0], encoding="utf-8", errors="replace") as f:
        check_log(f.read(), created)
    for png in args[1:]:
        check_picture(png)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
