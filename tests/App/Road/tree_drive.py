#!/usr/bin/env python3
"""Drives Vd's start-up screen from its frame tree (the JSON a capture
writes beside its picture) and checks what two drives showed.

  tree_drive.py plan LAYOUT.json SCRIPT
      Finds the controls in the layout's tree (the name and password edits
      by their procedure in tree order, the second row by its text
      "Tolvaric", the "Options" tab by its text) and writes the input script
      (VD_INPUT) that clicks the name edit, types "Vendral", presses Tab,
      types "pw12", clicks the second row and then the "Options" tab; a
      move and its click a few frames apart, as a hand moves.
  tree_drive.py xdotool DISPLAY PID LAYOUT.json
      The same drive with real X events (xdotool) on Vd's window.
  tree_drive.py compare BUTTON_BLOCK A.json A.png B.json B.png
      The two trees list the same frames (every field but the frame
      number); in each: the typed name shows in its edit, the password as
      four '*', the volume slider shows; and in each picture the OK button,
      found by its text in the tree, shows its rest face (BUTTON_BLOCK: the
      colour texture's DXT1 block, hex) at interior pixels clear of its
      label.

Prints one line per check, "ok   <what>" or "FAIL <what>", on standard
error; exits 1 when a check failed, 2 on bad arguments.
"""
import json
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache files beside the sources
import screen_drive as drive  # noqa: E402  (its checks' lines and count, its xdotool)
from capture_check import dxt1_decode  # noqa: E402

check = drive.check
xdotool = drive.xdotool


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def centre(frame):
    x, y, w, h = frame["rect"]
    return x + w // 2, y + h // 2


def targets(tree):
    """The points the drive clicks, by the tree alone."""
    frames = tree["frames"]
    edits = [f for f in frames if f["proc"] == "CtlEditProc"]
    rows = [f for f in frames if f.get("text") == "Tolvaric"]
    tabs = [f for f in frames if f.get("text") == "Options" and f["proc"] == "CtlBtnProc"]
    found = len(edits) >= 2 and len(rows) == 1 and len(tabs) == 1
    check(found, "the layout's tree names two edits (%d), the row \"Tolvaric\" (%d) and the tab \"Options\" (%d)"
          % (len(edits), len(rows), len(tabs)))
    if not found:
        return None
    x, y, w, h = tabs[0]["rect"]
    # The tab's right end, clear of its centred label.
    return {"name": centre(edits[0]), "row": centre(rows[0]), "tab": (x + w - 7, y + h // 2)}


def plan(layout, script):
    t = targets(load(layout))
    if not t:
        return
    lines = ["# the start-up screen, driven from the tree of %s" % layout,
             "10 move %d %d" % t["name"], "12 button down 1", "12 button up 1",
             "14 text Vendral", "16 key Tab", "18 text pw12",
             "20 move %d %d" % t["row"], "22 button down 1", "22 button up 1",
             "24 move %d %d" % t["tab"], "26 button down 1", "26 button up 1"]
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(script, encoding="utf-8") as f:
        written = f.read().splitlines()
    check(written == lines, "the input script written: %s (%d lines)" % (script, len(written)))


def drive_x(display, pid, layout):
    t = targets(load(layout))
    if not t:
        return
    subprocess.run(["setxkbmap", "us"], env={"DISPLAY": display, "PATH": "/usr/bin:/bin"}, timeout=30)
    found = xdotool(display, "search", "--sync", "--onlyvisible", "--pid", pid)
    windows = found.stdout.split()
    check(found.returncode == 0 and len(windows) >= 1, "Vd's window on %s" % display)
    if not windows:
        return
    window = windows[-1]

    # The window's events are ordered: each waits only so that the pointer
    # rests a few frames before its click, as a hand's would.
    refused = []

    def send(*args):
        if xdotool(display, *args).returncode != 0:
            refused.append(args[0])

    def click(point):
        send("mousemove", "--window", window, str(point[0]), str(point[1]))
        time.sleep(0.2)
        send("click", "1")
        time.sleep(0.2)

    click(t["name"])
    send("type", "--delay", "40", "Vendral")
    send("key", "Tab")
    send("type", "--delay", "40", "pw12")
    click(t["row"])
    click(t["tab"])
    check(not refused, "the drive's events sent with xdotool (refused: %s)" % (refused or "none"))


def compare(block, a_json, a_png, b_json, b_png):
    from PIL import Image
    r, g, b, _ = (int(v) for v in dxt1_decode(bytes.fromhex(block))[0, 0])
    face = (r, g, b)
    trees = []
    for path, png in ((a_json, a_png), (b_json, b_png)):
        tree = load(path)
        trees.append(tree)
        frames = tree["frames"]
        edits = [f for f in frames if f["proc"] == "CtlEditProc"]
        check(len(edits) >= 2 and edits[0].get("text") == "Vendral" and edits[1].get("text") == "****",
              "%s: the name typed, the password as it shows (%s)" % (path, [e.get("text") for e in edits[:2]]))
        sliders = [f for f in frames if f["proc"] == "CtlSliderProc"]
        check(len(sliders) == 1 and sliders[0]["shown"], "%s: the volume slider shows" % path)
        oks = [f for f in frames if f.get("text") == "OK"]
        check(len(oks) == 1 and oks[0]["shown"] and oks[0]["enabled"], "%s: one OK button, shown and enabled" % path)
        if len(oks) != 1:
            continue
        x, y, w, h = oks[0]["rect"]
        image = Image.open(png).convert("RGB")
        check(image.size == (tree["width"], tree["height"]), "%s: the picture is the tree's size" % png)
        for px in (x + 6, x + w - 7):
            seen = image.getpixel((px, y + h // 2))
            check(seen == face, "%s: the OK button's face at (%d, %d) inside its tree rectangle %s is %s: %s"
                  % (png, px, y + h // 2, oks[0]["rect"], face, seen))
    a, b = trees
    check(len(a["frames"]) > 20, "the tree holds the screen's frames (%d)" % len(a["frames"]))
    same = a["frames"] == b["frames"]
    if not same:
        for fa, fb in zip(a["frames"], b["frames"]):
            if fa != fb:
                print("   first difference:\n   %s\n   %s" % (fa, fb), file=sys.stderr)
                break
    check(same and (a["width"], a["height"]) == (b["width"], b["height"]),
          "the headless and the X server's drives give the same frame tree (%d and %d frames)"
          % (len(a["frames"]), len(b["frames"])))


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "plan":
        plan(args[1], args[2])
    elif len(args) == 4 and args[0] == "xdotool":
        drive_x(*args[1:])
    elif len(args) == 6 and args[0] == "compare":
        compare(*args[1:])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(1 if drive.failures else 0)


if __name__ == "__main__":
    main()
