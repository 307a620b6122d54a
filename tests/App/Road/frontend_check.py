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
field, UiCharSelect, UiPlayStyle, creation's first and name pages,
UiLoadScreen, GmView); the game view's picture is no flat clear colour
inside the view's rectangle: the map drew (at least 200 distinct colours
and a spread of more than 10 levels a channel).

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


# The frame each picture shows, by the end of its file's name.
PICTURES = (("login.png", "ActCtlLoginAccountField"), ("character-select.png", "UiCharSelect"),
            ("play-style.png", "UiPlayStyle"), ("create-first-step.png", "CrChapter"),
            ("character-create.png", "CrName"), ("load-screen.png", "UiLoadScreen"), ("game.png", "GmView"))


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
    proc = next((p for end, p in PICTURES if name.endswith(end)), None)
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
    if proc != "GmView" or frame is None:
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
