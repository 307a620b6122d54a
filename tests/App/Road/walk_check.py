#!/usr/bin/env python3
"""The road's walk checks: a picture of frame 90 of `Vd -map=900001` with
sound on (the walker's cube over the map), its log, the log of the -mute run,
the map stage's picture of the same frame without the walker, and the sound
captured by SDL's disk driver (44,100 Hz, stereo, signed 16-bit).

  walk_check.py WORLDGEN PNG LOG MUTE_LOG STILL_PNG AUDIO_RAW MUTE_AUDIO_RAW

- The route the program logged equals the shortest route round the map's
  collision walls (a visibility graph in float64) within 0.05 units, and the
  -mute run logged the same route.
- The picture equals the one without the walker wherever the walker's cube
  is not, and the flat ground nearer than the props (3 pixels away from the
  cube's outline) equals numpy's shaded texel within 4 a channel.
- The cube's centre lies within 2 pixels of the route point at the display
  clock of frame 90 (1,500 ms: fixed 1/60 s frames) projected with the
  scene's camera.
- In the sound, a 1/60 s window at a time after aligning the track (by
  least squares: the capture may end before the track): the 440
  Hz amplitude follows the track (decoded again by `lame --decode`) times
  the group's volume, and the 660 Hz amplitude follows the mixer's distance
  law for the walker and the camera, within 1.5 dB.
- The -mute run's capture (the same disk driver asked for) is silent.

Each check prints "ok   ..." or "FAIL ..."; exit 1 when one failed."""
import heapq
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "worldgen"))
import map_check  # noqa: E402
import chunks_small  # noqa: E402
import walk_sound  # noqa: E402

ROUTE_TOLERANCE = 0.05
CENTRE_PIXELS = 2.0
GROUND_TOLERANCE = 4
OUTLINE_PIXELS = 3
CUBE_DIFFERENCE = 8      # a channel this far from the still picture is the cube's
GROUND_NEARER_Y = -60.0  # ground south of this line lies in front of every prop
DB_TOLERANCE = 1.5
FRAME_MS = 1000.0 / 60.0
CAPTURE_FRAME = 90
WINDOW = 735             # samples of 1/60 s at 44,100 Hz
RATE = 44100
LIFT = 16.0              # the cube's centre above the ground
CUBE_HALF = 16.0         # cube 900010's half size
# The mixer's 3D settings for a sound played at a distance (the sound
# system's factors): min = 0.3 x, max = 100 x, rolloff 1.
MIN_FACTOR, MAX_FACTOR, ROLLOFF = 0.3, 100.0, 1.0

failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1
    return ok


POINT = r"\(([-0-9.]+), ([-0-9.]+)\)"
POINT3 = r"\(([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\)"


def logged_route(log):
    m = re.search(r"Walk: route from " + POINT + " to " + POINT + r", (\d+) corners:((?: " + POINT + ")*)", log)
    if not m:
        return None
    start = (float(m.group(1)), float(m.group(2)))
    goal = (float(m.group(3)), float(m.group(4)))
    corners = [(float(a), float(b)) for a, b in re.findall(POINT, m.group(6))]
    return start, goal, corners


# ---------------------------------------------------------------------------
# The shortest route round the walls: a visibility graph over the walls'
# ends, in float64.
# ---------------------------------------------------------------------------
def walls_of(shapes):
    """Segments between consecutive points of each shape; the closed
    shapes (first point repeated) as polygons."""
    segments, polygons = [], []
    for shape in shapes:
        pts = [(float(x), float(y)) for x, y, _ in shape]
        segments += list(zip(pts[:-1], pts[1:]))
        if len(pts) > 3 and pts[0] == pts[-1]:
            polygons.append(pts[:-1])
    return segments, polygons


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def crosses(p, q, a, b):
    """p-q and a-b cross at a point inside both (touching an end does not
    count)."""
    d1, d2 = cross(a, b, p), cross(a, b, q)
    d3, d4 = cross(p, q, a), cross(p, q, b)
    return d1 * d2 < -1e-9 and d3 * d4 < -1e-9


def inside(point, polygon):
    x, y = point
    hit = False
    for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def visible(p, q, segments, polygons):
    if any(crosses(p, q, a, b) for a, b in segments):
        return False
    for t in (0.25, 0.5, 0.75):
        m = (p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]))
        if any(inside(m, poly) for poly in polygons):
            return False
    return True


def shortest_route(start, goal, shapes):
    """The corners after the start, the goal last."""
    segments, polygons = walls_of(shapes)
    nodes = [start, goal] + sorted({p for s in segments for p in s})
    best, previous = {0: 0.0}, {}
    queue = [(0.0, 0)]
    done = set()
    while queue:
        d, i = heapq.heappop(queue)
        if i in done:
            continue
        done.add(i)
        if i == 1:
            break
        for j in range(len(nodes)):
            if j in done or not visible(nodes[i], nodes[j], segments, polygons):
                continue
            nd = d + float(np.hypot(nodes[j][0] - nodes[i][0], nodes[j][1] - nodes[i][1]))
            if nd < best.get(j, np.inf):
                best[j], previous[j] = nd, i
                heapq.heappush(queue, (nd, j))
    route, i = [], 1
    while i != 0:
        route.append(nodes[i])
        i = previous[i]
    return route[::-1]


def route_point(start, corners, speed, ms):
    """Where the walker is at display clock ms: each leg lasts its whole
    milliseconds at the speed, the next one starts at the frame that
    delivers the arrival."""
    here, t = np.array(start, dtype=np.float64), 0.0
    for corner in corners:
        corner = np.array(corner, dtype=np.float64)
        length = float(np.linalg.norm(corner - here))
        duration = np.floor(length * 1000.0 / speed)
        if ms < t + duration:
            return here + (corner - here) * (speed * (ms - t) / 1000.0) / length
        # The arrival is heard at the end of the frame whose clock reaches it.
        arrival = t + duration
        t = np.ceil(arrival / FRAME_MS - 1e-9) * FRAME_MS
        t = float(np.floor(round(t / FRAME_MS) * 1000 / 60))
        here = corner
    return here


def route_heading(start, corners, speed, ms):
    """The unit direction of the leg walked at ms."""
    here = np.array(route_point(start, corners, speed, ms))
    previous = np.array(start, dtype=np.float64)
    for corner in corners:
        corner = np.array(corner, dtype=np.float64)
        leg = corner - previous
        along = float((here - previous) @ leg) / float(leg @ leg)
        if along < 1.0 - 1e-9:
            return leg / np.linalg.norm(leg)
        previous = corner
    return leg / np.linalg.norm(leg)


# ---------------------------------------------------------------------------
# Sound.
# ---------------------------------------------------------------------------
def decode(path, channels):
    """lame --decode of an archive file (its "AMP" header cut off) as float
    frames x channels."""
    data = open(path, "rb").read()
    if data[:3] == b"AMP":
        data = data[11:]
    with tempfile.TemporaryDirectory() as d:
        mp3, wav = os.path.join(d, "in.mp3"), os.path.join(d, "out.raw")
        open(mp3, "wb").write(data)
        subprocess.run(["lame", "--quiet", "--decode", "-t", mp3, wav], check=True, capture_output=True)
        pcm = np.frombuffer(open(wav, "rb").read(), dtype="<i2").astype(np.float64)
    return pcm.reshape(-1, channels)


def amplitudes(signal, hz, others, start, count):
    """Amplitude of hz in each window (least squares beside the other
    tones)."""
    out = []
    n = np.arange(WINDOW)
    for w in range(count):
        s = signal[start + w * WINDOW:start + (w + 1) * WINDOW]
        if len(s) < WINDOW:
            break
        t = (start + w * WINDOW + n) / RATE
        basis = [np.sin(2 * np.pi * hz * t), np.cos(2 * np.pi * hz * t)]
        for f in others:
            basis += [np.sin(2 * np.pi * f * t), np.cos(2 * np.pi * f * t)]
        coef, *_ = np.linalg.lstsq(np.stack(basis, axis=1), s, rcond=None)
        out.append(np.hypot(coef[0], coef[1]))
    return np.array(out)


def db(a, b):
    return 20 * np.log10(np.maximum(a, 1e-9) / np.maximum(b, 1e-9))


def mixer_gains(position, listener, facing, distance):
    """The mixer's 3D gains (left, right) of a voice: inverse distance
    clamped at min and max, panned in the listener's frame."""
    lo, hi = MIN_FACTOR * distance, MAX_FACTOR * distance
    rel = np.asarray(position, dtype=np.float64) - listener
    d = float(np.linalg.norm(rel))
    dc = min(max(d, lo), hi)
    a = lo / (lo + ROLLOFF * (dc - lo))
    right = np.array([facing[1], -facing[0], 0.0])
    s = float(np.clip(rel @ right / (d * np.linalg.norm(right)), -1, 1)) if d > 0 else 0.0
    return a * min(1.0, 1.0 - s), a * min(1.0, 1.0 + s)


def check_sound(world, log, raw_path):
    if not check(os.path.exists(raw_path) and os.path.getsize(raw_path) > RATE * 4, "the disk driver wrote sound"):
        return
    if not shutil.which("lame"):
        check(False, "lame decodes the references")
        return
    capture = np.frombuffer(open(raw_path, "rb").read(), dtype="<i2").astype(np.float64).reshape(-1, 2)
    # At the quit the mixer stops its voices before the disk driver closes,
    # so the capture may end in a block of pure silence (on a fast device
    # the quit comes while the track still plays): that tail is after the
    # program's sound, not a track cut short.
    heard = np.nonzero(np.any(capture != 0, axis=1))[0]
    capture = capture[:heard[-1] + 1] if len(heard) else capture
    track = decode(os.path.join(world, "900037"), 2)
    loop = decode(os.path.join(world, "900036"), 1)[:, 0]
    m = re.search(r"Walk: walker \d+ at speed \S+, track in group \d+ at volume (\S+), loop in group \d+ at "
                  r"volume (\S+), distance (\S+)", log)
    if not check(m is not None, "the log names the groups' volumes"):
        return
    track_volume, loop_volume, distance = (float(v) for v in m.groups())
    # Alignment: the start at which the track times its volume leaves the
    # least squared difference from the capture, both channels (the loop's
    # tone is another frequency, the same at every start). The program
    # quits at frame 90, which a fast renderer reaches before the track
    # ends, so the track may run past the capture's end: the plain
    # correlation's peak would then slide it whole periods of its tone
    # earlier or later (a steady tone matches itself there), where the
    # difference counts the silence before the start or the part cut off.
    n = 1 << int(np.ceil(np.log2(len(capture) + len(track))))
    starts = max(len(capture) - WINDOW + 1, 1)
    cost = np.zeros(starts)
    for ch in range(2):
        ref = track[:, ch]
        corr = np.fft.irfft(np.fft.rfft(capture[:, ch], n) * np.conj(np.fft.rfft(ref, n)), n)[:starts]
        energy = np.concatenate([[0.0], np.cumsum(ref * ref)])
        held = np.minimum(len(capture) - np.arange(starts), len(ref))
        cost += track_volume * track_volume * energy[held] - 2 * track_volume * corr
    lag = int(np.argmin(cost))
    windows = min(len(track), len(capture) - lag) // WINDOW
    if not check(windows > 1, "the capture holds the track (%d windows from sample %d)" % (windows, lag)):
        return
    print("   the track starts at sample %d of the capture (%.3f s)" % (lag, lag / RATE), file=sys.stderr)
    worst440 = 0.0
    for ch in range(2):
        got = amplitudes(capture[:, ch], walk_sound.TRACK_HZ, [walk_sound.LOOP_HZ], lag, windows)
        want = amplitudes(track[:, ch], walk_sound.TRACK_HZ, [], 0, windows) * track_volume
        # The first window is split by the track's start, which lands
        # inside a block of the mix.
        off = np.abs(db(got[1:], want[1:]))
        worst440 = max(worst440, float(off.max()))
        k = int(np.argmax(off)) + 1
        print("   channel %d: the worst window %d, 440 Hz %.1f against %.1f" % (ch, k, got[k], want[k]), file=sys.stderr)
    check(worst440 <= DB_TOLERANCE, "the 440 Hz track follows its reference times the group volume %.4g in every "
          "1/60 s window (%d windows a channel, worst %.2f dB)" % (track_volume, windows, worst440))
    # The loop: its tone's amplitude over the whole walk against the law for
    # the walker's places between the start and frame 90, from the camera.
    frames = [tuple(float(v) for v in f) for f in re.findall(r"Walk: frame \d+ at \d+ ms: \((\S+), (\S+), (\S+)\)",
                                                                log)]
    camera = re.search(r"map view of \"\S+\" from " + POINT3 + " towards " + POINT3, log)
    if not check(len(frames) > 0 and camera is not None, "the walker's places and the camera are logged"):
        return
    eye = np.array([float(camera.group(i)) for i in (1, 2, 3)])
    facing = np.array([float(camera.group(i)) for i in (4, 5, 6)])
    loop_amp = float(np.median(amplitudes(loop, walk_sound.LOOP_HZ, [], 0, len(loop) // WINDOW)))
    gains = np.array([mixer_gains(p, eye, facing, distance) for p in frames])
    # The loop plays from the walk's first frame until the program stops it
    # at its end: every window between the first and the last that holds
    # it (those two may hold part of a window) is checked, so a gap fails.
    count = len(capture) // WINDOW
    lo = gains.min(axis=0) * loop_amp * loop_volume
    hi = gains.max(axis=0) * loop_amp * loop_volume
    got = [amplitudes(capture[:, ch], walk_sound.LOOP_HZ, [walk_sound.TRACK_HZ], 0, count) for ch in range(2)]
    playing = np.nonzero((got[0] > 0.5 * lo[0]) | (got[1] > 0.5 * lo[1]))[0]
    if not check(len(playing) > 60, "the 660 Hz loop plays (%d windows)" % len(playing)):
        return
    first, last = int(playing[0]) + 1, int(playing[-1])
    worst = 0.0
    for ch in range(2):
        a = got[ch][first:last]
        off = np.where(a < lo[ch], db(lo[ch], a), np.where(a > hi[ch], db(a, hi[ch]), 0.0))
        worst = max(worst, float(np.abs(off).max()))
        print("   channel %d: 660 Hz %.1f..%.1f, the law %.1f..%.1f" % (ch, a.min(), a.max(), lo[ch], hi[ch]), file=sys.stderr)
    print("   the loop plays from %.3f s to %.3f s; the track starts at %.3f s" %
          (first * WINDOW / RATE, last * WINDOW / RATE, lag / RATE), file=sys.stderr)
    check(worst <= DB_TOLERANCE, "the 660 Hz loop follows the distance law from the camera to the walker in every "
          "1/60 s window while it plays (%d a channel, worst %.2f dB beyond the law's range)" % (last - first, worst))


def check_silent(raw_path):
    """The silent device plays nothing: SDL's disk driver wrote no file, or
    only zeros."""
    data = open(raw_path, "rb").read() if os.path.exists(raw_path) else b""
    samples = np.frombuffer(data[:len(data) // 2 * 2], dtype="<i2")
    check(not samples.any(), "the -mute run's capture is silent (%d samples, %d not zero)" %
          (len(samples), int(np.count_nonzero(samples))))


def main(argv):
    if len(argv) != 8:
        sys.stderr.write(__doc__)
        return 2
    world, png, log_path, mute_path, still_path, raw_path, mute_raw = argv[1:]
    log = open(log_path, errors="replace").read()
    mute = open(mute_path, errors="replace").read()
    # The route.
    ran = logged_route(log)
    if not check(ran is not None, "the route is logged"):
        return 1
    start, goal, corners = ran
    want = shortest_route(start, goal, chunks_small.WORLD_OUTLINE + [chunks_small.WORLD_WALK_WALL])
    check(len(corners) == len(want) and
          all(np.hypot(a[0] - b[0], a[1] - b[1]) <= ROUTE_TOLERANCE for a, b in zip(corners, want)),
          "the route %s equals the shortest route round the walls %s within %g" %
          (corners, [(round(x, 3), round(y, 3)) for x, y in want], ROUTE_TOLERANCE))
    check(len(corners) >= 2, "the route bends round the wall (%d corners)" % len(corners))
    muted = logged_route(mute)
    check(muted == ran, "the -mute run walks the same route")
    # The picture.
    picture = np.asarray(Image.open(png).convert("RGB")).astype(np.int32)
    still = np.asarray(Image.open(still_path).convert("RGB")).astype(np.int32)
    view = map_check.scene(log)
    if not check(view is not None and picture.shape == still.shape, "the camera is logged, the pictures one size"):
        return 1
    _, v, p = view
    height, width = picture.shape[:2]
    cube = np.any(np.abs(picture - still) > CUBE_DIFFERENCE, axis=2)
    near = map_check.grow(cube, OUTLINE_PIXELS)
    same = ~np.any(np.abs(picture - still) > 0, axis=2)
    check(np.all(same | near), "away from the cube the picture equals the map's without the walker (%d pixels "
          "differ)" % int((~same & ~near).sum()))
    eye = -v[:, :3].T @ v[:, 3]
    rays = map_check.pixel_rays(v, p, (width, height))
    ground = map_check.Ground(map_check.ground_lighting([log]))
    at, levels, hit = ground.colour(eye, rays, 0.9 * map_check.world_gen.WORLD_FOG_START)
    mask = at & (hit[..., 1] < GROUND_NEARER_Y) & ~near
    shown = map_check.nearest_on(picture, levels)
    off = mask & np.any(np.abs(picture - shown) > GROUND_TOLERANCE, axis=2)
    check(mask.sum() > 1000 and not off.any(), "the ground in front of the props equals numpy's shaded texel within "
          "%d (%d of %d pixels off)" % (GROUND_TOLERANCE, int(off.sum()), int(mask.sum())))
    m = re.search(r"Walk: walker \d+ at speed (\S+),", log)
    if check(cube.sum() > 20 and m is not None, "the cube shows (%d pixels)" % int(cube.sum())):
        speed = float(m.group(1))
        ms = np.floor(CAPTURE_FRAME * 1000 / 60)
        xy = route_point(start, corners, speed, ms)
        z = float(ground.height(xy[0], xy[1])) - LIFT
        (px, py), = map_check.project(np.array([[xy[0], xy[1], z]]), v, p, width, height)[0]
        # The silhouette's centre of a cube about that point, turned along
        # its leg: through the camera it lies a pixel or two off the point's
        # own projection, so the drawn cube is compared with it.
        heading = route_heading(start, corners, speed, ms)
        placed = {"position": [xy[0], xy[1], z], "forward": [heading[0], heading[1], 0.0], "up": [0.0, 0.0, -1.0],
                  "scale": 1.0}
        model = np.zeros_like(cube)
        for face, _, _ in map_check.cube_faces(placed, CUBE_HALF, v, p, (width, height), eye):
            model |= face
        my, mx = np.nonzero(model)
        ys, xs = np.nonzero(cube)
        cx, cy = xs.mean() + 0.5, ys.mean() + 0.5
        ex, ey = mx.mean() + 0.5, my.mean() + 0.5
        check(np.hypot(cx - ex, cy - ey) <= CENTRE_PIXELS,
              "the cube's centre (%.2f, %.2f) lies on the walker's place (%.2f, %.2f, %.2f) at %d ms: numpy's cube "
              "there centres on (%.2f, %.2f), the point projects to (%.2f, %.2f); %d pixels drawn, %d modelled" %
              (cx, cy, xy[0], xy[1], z, ms, ex, ey, px, py, int(cube.sum()), int(model.sum())))
    check_sound(world, log, raw_path)
    check_silent(mute_raw)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
