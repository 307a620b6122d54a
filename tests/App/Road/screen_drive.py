#!/usr/bin/env python3
"""A user's hands on Vd's window on a virtual X server (xdotool), placed by
a captured frame tree (its JSON, in pixels from the window's top left).

Logging in: DISPLAY PID TREE.json LAYOUT ACCOUNT PASSWORD [SHOT.png]. The
account field is the frame whose procedures name "ActCtlLoginAccountField".
It sets the layout for setxkbmap ("us", "fr"), clicks the account field,
empties it (End, then BackSpace), types the account, presses Tab, types
the password and presses Return. With SHOT.png, before Return: the window
as the X server shows it (ImageMagick's import) into SHOT.png, with the
log-in screen's tree copied beside it (SHOT.json), so that a checker finds
the fields holding what was typed.

One step: DISPLAY PID TREE.json ACTION [ARGUMENT...], the actions:

  click FRAME    a click in the middle of the frame: "PROC" is a shown
                 frame with that procedure among its "procs";
                 "PROC/ID[/ID...][/NAME]" is the child of id ID of such a
                 frame (and its child of the next id, and so on; the tree
                 keeps no frame's own name, which the frame system holds as
                 a hash: NAME only says what is clicked); a child that is
                 not shown is clicked where it stands (a button the screen
                 shows after the capture)
  key KEY...     each key pressed and released in turn (xdotool's names)
  type TEXT      the text typed, one character every 60 ms

A step's tree is read once it holds whole JSON (a capture writes it beside
its picture as the run goes on): waited for up to 30 s. The window is the
newest one of the process. What the program made of the input is in its
log (the caller checks it).

Prints one line per check, "ok   <what>" or "FAIL <what>", on standard
error; exits 1 when a check failed, 2 on bad arguments.
"""
import json
import subprocess
import sys
import time

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env={"DISPLAY": display, "PATH": "/usr/bin:/bin"},
                          capture_output=True, text=True, timeout=30)


def read_tree(path):
    until = time.monotonic() + 30
    while True:
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            if time.monotonic() > until:
                return None
            time.sleep(0.1)


def find(tree, what):
    parts = what.split("/")
    frames = tree["frames"]
    found = [f for f in frames if parts[0] in f.get("procs", []) and f.get("shown")][:1]
    for part in parts[1:]:
        if not part.isdigit():
            break
        ids = {f["id"] for f in found}
        children = [f for f in frames if f.get("parent") in ids and str(f.get("childId")) == part]
        found = [f for f in children if f.get("shown")] or children
    return found[0] if found else None


def window_of(display, pid):
    found = xdotool(display, "search", "--sync", "--onlyvisible", "--pid", pid)
    windows = found.stdout.split()
    check(found.returncode == 0 and len(windows) >= 1, "Vd's window on %s (%s)" % (display, " ".join(windows)))
    return windows[-1] if windows else None


def click(display, window, rect, what):
    x, y, w, h = rect
    moved = xdotool(display, "mousemove", "--window", window, str(x + w // 2), str(y + h // 2))
    time.sleep(0.3)
    clicked = xdotool(display, "click", "1")
    check(moved.returncode == 0 and clicked.returncode == 0, "a click in %s at (%d, %d)" % (what, x + w // 2, y + h // 2))


def step(display, pid, tree_path, action, rest):
    if action == "click" and len(rest) == 1:
        tree = read_tree(tree_path)
        frame = find(tree, rest[0]) if tree else None
        check(frame is not None, "%s in the tree %s" % (rest[0], tree_path))
        window = window_of(display, pid) if frame else None
        if window:
            click(display, window, frame["rect"], rest[0])
    elif action == "key" and rest:
        for key in rest:
            ran = xdotool(display, "key", key)
            check(ran.returncode == 0, "xdotool key %s" % key)
            time.sleep(0.2)
    elif action == "type" and len(rest) == 1:
        ran = xdotool(display, "type", "--delay", "60", rest[0])
        check(ran.returncode == 0, "xdotool type %s" % rest[0])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


def shoot(display, window, tree_path, shot):
    """The window's picture into shot, the tree beside it."""
    # The last keys reach the screen within a frame or two.
    time.sleep(0.5)
    done = subprocess.run(["import", "-window", window, shot], env={"DISPLAY": display, "PATH": "/usr/bin:/bin"},
                          capture_output=True, text=True, timeout=30)
    check(done.returncode == 0, "the window's picture after the typing (%s)" % done.stderr.strip()[:200])
    with open(tree_path, encoding="utf-8") as f, open(shot[:-4] + ".json", "w", encoding="utf-8") as out:
        out.write(f.read())


def log_in(display, pid, tree_path, layout, account, password, shot=None):
    with open(tree_path, encoding="utf-8") as f:
        tree = json.load(f)
    field = find(tree, "ActCtlLoginAccountField")
    check(field is not None, "the account field in the layout's tree")
    if field is None:
        return
    window = window_of(display, pid)
    if not window:
        return
    done = subprocess.run(["setxkbmap", layout], env={"DISPLAY": display, "PATH": "/usr/bin:/bin"}, timeout=30)
    check(done.returncode == 0, "setxkbmap %s" % layout)
    time.sleep(1.0)
    click(display, window, field["rect"], "the account field")
    time.sleep(0.5)
    # The field may hold the account an earlier start remembered: emptied
    # first, as a user would.
    steps = [("key", "End"), ("key", "--repeat", "64", "BackSpace"), ("type", "--delay", "60", account),
             ("key", "Tab"), ("type", "--delay", "60", password), ("key", "Return")]
    for s in steps:
        if s == ("key", "Return") and shot:
            shoot(display, window, tree_path, shot)
        ran = xdotool(display, *s)
        check(ran.returncode == 0, "xdotool %s" % " ".join(s[:1] + s[-1:] if s[0] == "key" else
                                                       (s[0], "the password" if s[-1] == password else s[-1])))
        time.sleep(0.3)


def main():
    args = sys.argv[1:]
    if len(args) >= 4 and args[3] in ("click", "key", "type"):
        step(args[0], args[1], args[2], args[3], args[4:])
    elif len(args) in (6, 7):
        log_in(*args)
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
