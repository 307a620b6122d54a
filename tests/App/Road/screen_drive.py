#!/usr/bin/env python3
"""Drives Vd's start-up screen on a virtual X server with xdotool and checks
what the server shows (Pillow's grab of the root window).

Arguments: the display, Vd's process id, the screen's log line of control
places ("name x,y,w,h ..." in pixels from the window's top left) and the
DXT1 blocks (hex) the program's colour textures hold for a selected row's
backgrounds, with and without the pointer over it.
Under the keyboard layout "us" it clicks the name edit, types "Vendral",
presses Tab and types a password, clicks the second row of the list and
checks its selected background (0xFF969696 while the pointer stays on it,
0xFF808080 once it left, each as its block decodes) exactly at an interior
pixel clear of text, checks that the
progress bar moves between two looks, and clicks OK; then under "fr" it
clicks the name edit (the focus selects all) and types "Vendral" again, and
clicks OK; last it clicks Quit. What the program heard is in its log (the
caller checks the OK lines).

Prints one line per check, "ok   <what>" or "FAIL <what>", on standard
error; exits 1 when a check failed, 2 on bad arguments.
"""
import subprocess
import sys
import time

from PIL import ImageGrab

sys.dont_write_bytecode = True  # no cache files beside the sources
from capture_check import dxt1_decode  # noqa: E402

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
    if len(sys.argv) != 6:
        print("usage: screen_drive.py DISPLAY PID PLACES OVER_BLOCK SELECTED_BLOCK", file=sys.stderr)
        sys.exit(2)
    display, pid, places_text = sys.argv[1:4]

    def block_colour(block):
        r, g, b, _ = (int(v) for v in dxt1_decode(bytes.fromhex(block))[0, 0])
        return 0xFF000000 | r << 16 | g << 8 | b

    over, selected = block_colour(sys.argv[4]), block_colour(sys.argv[5])
    words = places_text.split()
    places = {}
    for name, rect in zip(words[0::2], words[1::2]):
        places[name] = [int(v) for v in rect.split(",")]
    for needed in ("name", "password", "list", "progress", "ok", "quit", "row2"):
        if needed not in places:
            check(False, "the control %r in the places line" % needed)
            return

    found = xdotool(display, "search", "--sync", "--onlyvisible", "--pid", pid)
    windows = found.stdout.split()
    check(found.returncode == 0 and len(windows) >= 1, "Vd's window on %s (%s)" % (display, " ".join(windows)))
    if not windows:
        return
    window = windows[-1]
    geometry = xdotool(display, "getwindowgeometry", "--shell", window).stdout
    origin = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
    ox, oy = int(origin.get("X", 0)), int(origin.get("Y", 0))

    def centre(name):
        x, y, w, h = places[name]
        return x + w // 2, y + h // 2

    def point_at(x, y):
        xdotool(display, "mousemove", "--window", window, str(x), str(y))

    def click(name):
        point_at(*centre(name))
        time.sleep(0.3)
        xdotool(display, "click", "1")
        time.sleep(0.5)

    def layout(name):
        subprocess.run(["setxkbmap", name], env={"DISPLAY": display, "PATH": "/usr/bin:/bin"}, timeout=30)
        time.sleep(1.0)

    def look():
        return ImageGrab.grab(xdisplay=display).convert("RGB")

    def pixel(image, x, y):
        r, g, b = image.getpixel((ox + x, oy + y))
        return 0xFF000000 | r << 16 | g << 8 | b

    def wait_for(x, y, colour, seconds=10.0):
        end = time.time() + seconds
        seen = None
        while time.time() < end:
            seen = pixel(look(), x, y)
            if seen == colour:
                break
            time.sleep(0.2)
        return seen

    layout("us")
    click("name")
    xdotool(display, "type", "--delay", "80", "Vendral")
    xdotool(display, "key", "Tab")
    xdotool(display, "type", "--delay", "80", "pw12")
    time.sleep(0.5)

    # The second row's background at an interior pixel near its right end,
    # clear of its left-aligned text.
    rx, ry, rw, rh = places["row2"]
    px, py = rx + rw - 6, ry + rh // 2
    click("row2")
    seen = wait_for(px, py, over)
    check(seen == over, "the selected row under the pointer at (%d, %d) is %08x: %08x" % (px, py, over, seen))
    point_at(places["ok"][0] + places["ok"][2] // 2, places["ok"][1] - 40)  # off the list, over nothing
    seen = wait_for(px, py, selected)
    check(seen == selected, "the selected row without the pointer at (%d, %d) is %08x: %08x" % (px, py, selected, seen))

    bx, by, bw, bh = places["progress"]
    line = [(bx + i, by + 2) for i in range(2, bw - 2)]
    image = look()
    first = [pixel(image, x, y) for x, y in line]
    time.sleep(1.5)
    image = look()
    second = [pixel(image, x, y) for x, y in line]
    check(first != second, "the progress bar moved between two looks 1.5 s apart")

    click("ok")
    layout("fr")
    click("name")
    xdotool(display, "type", "--delay", "80", "Vendral")
    time.sleep(0.5)
    click("ok")
    click("quit")


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
