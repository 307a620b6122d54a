#!/usr/bin/env python3
"""Drives Vd's start-up screen on a virtual X server with xdotool and checks
what the server shows (Pillow's grab of the root window).

Arguments: the display, Vd's process id, the screen's log line of control
places ("name x,y,w,h ..." in pixels from the window's top left) and the
DXT1 blocks (hex) the program's colour textures hold for a selected row's
backgrounds, with and without the pointer over it, and for a push button's
face checked and at rest.
Under the keyboard layout "us" it clicks the name edit, types "Vendral",
presses Tab and types a password, clicks the second row of the list and
checks its selected background (0xFF969696 while the pointer stays on it,
0xFF808080 once it left, each as its block decodes) exactly at an interior
pixel clear of text, checks that the
progress bar moves between two looks, and clicks OK; then under "fr" it
clicks the name edit (the focus selects all) and types "Vendral" again, and
clicks OK. Then it clicks the tab "Options": that tab's face shows checked
and "Account"'s at rest, the name edit leaves the picture, and the volume
slider's thumb dragged past the right end of its track sets the highest
volume. Last it clicks Quit. What the program heard is in its log (the
caller checks the OK, page and volume lines).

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
    if len(sys.argv) != 8:
        print("usage: screen_drive.py DISPLAY PID PLACES OVER_BLOCK SELECTED_BLOCK CHECKED_BLOCK REST_BLOCK",
              file=sys.stderr)
        sys.exit(2)
    display, pid, places_text = sys.argv[1:4]

    def block_colour(block):
        r, g, b, _ = (int(v) for v in dxt1_decode(bytes.fromhex(block))[0, 0])
        return 0xFF000000 | r << 16 | g << 8 | b

    over, selected, checked, rest = (block_colour(b) for b in sys.argv[4:8])
    words = places_text.split()
    places = {}
    for name, rect in zip(words[0::2], words[1::2]):
        places[name] = [int(v) for v in rect.split(",")]
    for needed in ("name", "password", "list", "progress", "ok", "quit", "row2", "account", "options", "volume"):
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

    # The tabs' faces at their right ends, clear of the centred labels.
    def tab_face(name):
        x, y, w, h = places[name]
        return x + w - 7, y + h // 2

    nx, ny, nw, nh = places["name"]
    name_at = (nx + nw - 8, ny + nh // 2)
    name_before = pixel(look(), *name_at)
    click("options")
    seen = wait_for(*tab_face("options"), checked)
    check(seen == checked, "the \"Options\" tab shows checked (%08x): %08x" % (checked, seen))
    seen = pixel(look(), *tab_face("account"))
    check(seen == rest, "the \"Account\" tab shows at rest (%08x): %08x" % (rest, seen))
    seen = pixel(look(), *name_at)
    check(seen != name_before, "the name edit left the picture at (%d, %d): %08x, %08x before" % (
        name_at + (seen, name_before)))
    # The thumb starts in the middle of the track (the volume's middle).
    vx, vy, vw, vh = places["volume"]
    point_at(vx + vw // 2, vy + vh // 2)
    time.sleep(0.3)
    xdotool(display, "mousedown", "1")
    for step in range(1, 6):
        time.sleep(0.1)
        point_at(vx + vw // 2 + step * (vw // 2 + 40) // 5, vy + vh // 2)
    time.sleep(0.3)
    xdotool(display, "mouseup", "1")
    time.sleep(0.5)
    click("quit")


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
