#!/usr/bin/env python3
"""Checks a run of Vd from its log-in screen to the game (the road's stage
"frontend") from its log and its captured pictures with their frame trees
(the JSON beside each picture).

Arguments: LOG CHARACTER_SELECT.png LOAD_SCREEN.png GAME.png

The log: one "OnAccountLogin err=0"; the screens ("Ui: screen <name>") in
the order log-in, character select, load screen, game, the game last; the
roster ("Ui: roster ...") names Hero and Mirel by the time character select
shows; the game's state line names map 40. The pictures: each the
window's size, its tree beside it with the screen's frame shown
(UiCharSelect, UiLoadScreen, GmView); the game view's picture is no
flat clear colour inside the view's rectangle: the map drew (at least 200
distinct colours and a spread of more than 10 levels a channel).

Prints "ok   <what>" or "FAIL <what>" a check on standard error; exits 1
when a check failed, 2 on bad arguments.
"""
import json
import os
import re
import sys

import numpy as np
from PIL import Image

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


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    log_path, select_png, load_png, game_png = sys.argv[1:]
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()

    check(log.count("OnAccountLogin err=0") == 1, "one login, result 0 (\"OnAccountLogin err=0\" %d times)"
          % log.count("OnAccountLogin err=0"))
    seen = screens(log)
    wanted = ["log-in", "character-select", "load-screen", "game"]
    check(is_subsequence(wanted, seen) and seen and seen[-1] == "game",
          "the screens in order %s (seen: %s)" % (", ".join(wanted), ", ".join(seen)))
    before_select = log.split("Ui: screen character-select")[0]
    rosters = re.findall(r"Ui: roster (.*)", before_select)
    names = [n.strip() for n in rosters[-1].split(",")] if rosters else []
    check("Hero" in names and "Mirel" in names, "the roster names Hero and Mirel (%s)" % ", ".join(names))
    state = re.search(r"Game: state frame \d+ map (\d+)", log)
    check(state is not None and state.group(1) == "40", "the game's state line names map 40")

    for png, proc in ((select_png, "UiCharSelect"), (load_png, "UiLoadScreen"), (game_png, "GmView")):
        name = os.path.basename(png)
        if not os.path.exists(png):
            check(False, "%s written" % name)
            continue
        picture = np.asarray(Image.open(png).convert("RGB")).astype(np.int64)
        check(picture.shape == (768, 1024, 3), "%s is the window's 1024 x 768" % name)
        with open(png[:-4] + ".json", encoding="utf-8") as f:
            tree = json.load(f)
        frame = tree_frame(tree, proc)
        check(frame is not None, "%s: its tree shows %s" % (name, proc))
        if proc != "GmView" or frame is None:
            continue
        x, y, w, h = frame["rect"]
        region = picture[max(y, 0):y + h, max(x, 0):x + w].reshape(-1, 3)
        colours = len(np.unique(region, axis=0))
        spread = int((region.max(axis=0) - region.min(axis=0)).min()) if len(region) else 0
        check(colours >= 200 and spread > 10,
              "%s: the map drew inside the game view (%d colours, spread %d)" % (name, colours, spread))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
