#!/usr/bin/env python3
"""Logs in on Vd's log-in screen on a virtual X server with real X events
(xdotool) under a keyboard layout.

Arguments: the display, Vd's process id, the frame tree of a capture of the
log-in screen (its JSON: the account field is the frame whose procedures
name "ActCtlLoginAccountField", in pixels from the window's top left), the
layout for setxkbmap ("us", "fr"), the account and the password.
It sets the layout, clicks the account field, empties it (End, then
BackSpace), types the account, presses Tab, types the password and presses
Return. What the program made of it is
in its log (the caller checks the login and character select).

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


def main():
    if len(sys.argv) != 7:
        print("usage: screen_drive.py DISPLAY PID TREE.json LAYOUT ACCOUNT PASSWORD", file=sys.stderr)
        sys.exit(2)
    display, pid, tree_path, layout, account, password = sys.argv[1:]
    with open(tree_path, encoding="utf-8") as f:
        tree = json.load(f)
    field = next((f["rect"] for f in tree["frames"]
                  if "ActCtlLoginAccountField" in f.get("procs", []) and f.get("shown")), None)
    check(field is not None, "the account field in the layout's tree")
    if field is None:
        return
    found = xdotool(display, "search", "--sync", "--onlyvisible", "--pid", pid)
    windows = found.stdout.split()
    check(found.returncode == 0 and len(windows) >= 1, "Vd's window on %s (%s)" % (display, " ".join(windows)))
    if not windows:
        return
    window = windows[-1]
    done = subprocess.run(["setxkbmap", layout], env={"DISPLAY": display, "PATH": "/usr/bin:/bin"}, timeout=30)
    check(done.returncode == 0, "setxkbmap %s" % layout)
    time.sleep(1.0)
    x, y, w, h = field
    xdotool(display, "mousemove", "--window", window, str(x + w // 2), str(y + h // 2))
    time.sleep(0.3)
    xdotool(display, "click", "1")
    time.sleep(0.5)
    # The field may hold the account an earlier start remembered: emptied
    # first, as a user would.
    steps = [("key", "End"), ("key", "--repeat", "64", "BackSpace"), ("type", "--delay", "60", account),
             ("key", "Tab"), ("type", "--delay", "60", password), ("key", "Return")]
    for step in steps:
        ran = xdotool(display, *step)
        check(ran.returncode == 0, "xdotool %s" % " ".join(step[:1] + step[-1:] if step[0] == "key" else
                                                          (step[0], "the password" if step[-1] == password
                                                           else step[-1])))
        time.sleep(0.3)


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
