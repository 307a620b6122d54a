#!/usr/bin/env python3
"""Cases and expected results of the shore and map sound tests, from the
models in tests/worldgen/chunks_shore_sound.py.

  shore_sound_model.py sound DIR SEED   sound.bin (a Sound chunk payload),
      names.txt (its dependency names), steps.txt ("u x y" updates and
      "e second first" switches), want.txt (the sound calls of each step:
      "step i", "play name flags", "stop name fade", "volume name value").
      Names in fails.txt never play.
  shore_sound_model.py window DIR SEED  rect.txt (the map rectangle),
      steps.txt (camera x y), want.txt ("step i" then "x y" of every tile
      that enters the window at that step).
  shore_sound_model.py strips DIR SEED  shore.bin (a Shore chunk of random
      chains), names.txt, sizes.txt (per chain: texture width height),
      want.txt ("strip chain tileX tileY vertexCount indexCount", the
      vertices "x y z argb u v", then the indices).
  shore_sound_model.py waves DIR        want.txt ("clock period phase1
      phase0 position1 alpha1 position0 alpha0").
"""
import os
import random
import sys

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "worldgen"))
import worldgen as wg  # noqa: E402

wg.load_modules()
import chunks_shore_sound as ss  # noqa: E402

F = np.float32


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def sound_case(out, seed):
    rnd = random.Random(seed)
    names = ["amb%d.wav" % i for i in range(12)]
    fails = {names[5]}
    sources = []
    for _ in range(40):
        inner = rnd.randint(0, 600)
        middle = inner + rnd.randint(0, 500)
        outer = middle + rnd.randint(0, 900)
        if rnd.random() < 0.1:  # out of order: skipped by the reader
            middle, outer = outer + 1, middle
        a = rnd.choice([ss.NO_NAME] + list(range(len(names))))
        b = rnd.choice([ss.NO_NAME, ss.NO_NAME] + list(range(len(names))))
        sources.append((a, b, rnd.randint(-3000, 3000), rnd.randint(-3000, 3000), inner, outer, middle))
    defaults = (rnd.choice([ss.NO_NAME, 0, 1]), rnd.choice([ss.NO_NAME, 2, 3]))
    chunk = ss.sound(defaults=defaults, sources=sources, names=names)
    with open(os.path.join(out, "sound.bin"), "wb") as f:
        f.write(chunk.stripped)
    write(os.path.join(out, "names.txt"), "".join(n + "\n" for n in names))
    write(os.path.join(out, "fails.txt"), "".join(n + "\n" for n in sorted(fails)))
    name = lambda i: None if i == ss.NO_NAME else names[i]  # noqa: E731
    kept = [(name(a), name(b), F(x), F(y), F(F(i) * F(i)), F(F(m) * F(m)), F(F(o) * F(o)))
            for a, b, x, y, i, o, m in sources if i != 0 and i <= m <= o]
    model = ss.SoundModel(name(defaults[0]), name(defaults[1]), kept, fails)
    steps, want = [], []
    x, y = 0.0, 0.0
    for step in range(300):
        model.calls = []
        r = rnd.random()
        if r < 0.04:
            second, first = rnd.randint(0, 1), rnd.randint(0, 1)
            steps.append("e %d %d" % (second, first))
            model.enable(second, first)
        else:
            if r < 0.1:
                x, y = rnd.uniform(-3500, 3500), rnd.uniform(-3500, 3500)
            else:
                x += rnd.uniform(-150, 150)
                y += rnd.uniform(-150, 150)
            x, y = float(F(x)), float(F(y))
            steps.append("u %r %r" % (x, y))
            model.update(x, y)
        want.append("step %d" % step)
        for c in model.calls:
            want.append("%s %s %r" % c if c[0] == "volume" else "%s %s %d" % c)
    write(os.path.join(out, "steps.txt"), "".join(s + "\n" for s in steps))
    write(os.path.join(out, "want.txt"), "".join(s + "\n" for s in want))


def window_case(out, seed):
    rnd = random.Random(seed)
    across, down = rnd.randint(1, 24), rnd.randint(1, 24)
    min_x, min_y = rnd.choice([0.0, -3072.0 * rnd.randint(1, 8)]), rnd.choice([0.0, -3072.0 * rnd.randint(1, 8)])
    rect = (min_x, min_y, min_x + 3072.0 * across, min_y + 3072.0 * down)
    write(os.path.join(out, "rect.txt"), "%r %r %r %r\n" % rect)
    cam = (2 * rect[0] - rect[2], 2 * rect[3] - rect[1])
    window = set()
    steps, want = [], []
    x, y = rnd.uniform(rect[0], rect[2]), rnd.uniform(rect[1], rect[3])
    tile = lambda px, py: (int(np.floor(F(F(F(px) - F(rect[0])) / F(3072)))),  # noqa: E731
                           int(np.floor(F(F(F(py) - F(rect[1])) / F(3072)))))
    for step in range(400):
        r = rnd.random()
        if r < 0.05:
            x, y = rnd.uniform(rect[0] - 5000, rect[2] + 5000), rnd.uniform(rect[1] - 5000, rect[3] + 5000)
        elif r < 0.1:
            pass  # the same place: nothing moves
        else:
            x += rnd.uniform(-1500, 1500)
            y += rnd.uniform(-1500, 1500)
        x, y = float(F(x)), float(F(y))
        steps.append("%r %r" % (x, y))
        want.append("step %d" % step)
        cx = float(min(max(F(x), F(rect[0])), F(rect[2])))
        cy = float(min(max(F(y), F(rect[1])), F(rect[3])))
        if (cx, cy) == cam:
            continue
        old_tile, cam = tile(*cam), (cx, cy)
        new_tile = tile(cx, cy)
        if new_tile == old_tile:
            continue
        x0, y0, x1, y1 = ss.shore_window(new_tile, across, down)
        new = {(tx, ty) for tx in range(x0, x1) for ty in range(y0, y1)}
        for t in sorted(new - window):
            want.append("%d %d" % t)
        window = new
    write(os.path.join(out, "steps.txt"), "".join(s + "\n" for s in steps))
    write(os.path.join(out, "want.txt"), "".join(s + "\n" for s in want))


def strips_case(out, seed):
    rnd = random.Random(seed)
    chains, sizes = [], []
    for _ in range(30):
        m = rnd.randint(2, 12)
        closed = rnd.randint(0, 1)
        x, y = rnd.uniform(-2000, 2000), rnd.uniform(-2000, 2000)
        pts = []
        for _ in range(m):
            pts.append((float(F(x)), float(F(y))))
            x += rnd.uniform(-900, 900)
            y += rnd.uniform(-900, 900)
        if rnd.random() < 0.1:
            pts.insert(1, pts[0])  # a repeated point: a segment of no length
        chains.append({"points": pts, "closed": closed, "height": float(F(rnd.uniform(-10, 20))),
                       "opacity": float(F(rnd.random())), "frequency": 0.5, "texture": 0})
        sizes.append((rnd.choice([64, 128, 256, 100]), rnd.choice([32, 64, 256, 77])))
    chunk = ss.shore(chains, textures=["shore.tga"])
    with open(os.path.join(out, "shore.bin"), "wb") as f:
        f.write(chunk.stripped)
    write(os.path.join(out, "names.txt"), "shore.tga\n")
    write(os.path.join(out, "sizes.txt"), "".join("%d %d\n" % s for s in sizes))
    want = []
    for ci, c in enumerate(chains):
        for ty in range(-2, 2):
            for tx in range(-2, 2):
                tile = (float(tx * 3072), float(ty * 3072), float((tx + 1) * 3072), float((ty + 1) * 3072))
                verts, idx = ss.strip(tile, c, *sizes[ci])
                want.append("strip %d %d %d %d %d" % (ci, tx, ty, len(verts), len(idx)))
                for v in verts:
                    want.append("%r %r %r %d %r %r" % (float(v[0]), float(v[1]), float(v[2]), v[3], float(v[4]),
                                                       float(v[5])))
                want.append(" ".join(str(i) for i in idx))
    write(os.path.join(out, "want.txt"), "".join(s + "\n" for s in want))


def waves_case(out):
    want = []
    for clock in [0.0, 0.1, 0.37, 1.0, 2.5, 7.77, 100.03]:
        for period in [0.0, 0.5, 1.0, 2.0, 4.0, 0.3]:
            if period == 0:
                p1 = p0 = F(0.5)
            else:
                a = F(F(clock) / F(period))
                b = F(F(F(clock) + F(F(period) / F(2))) / F(period))
                p1, p0 = F(a - np.floor(a)), F(b - np.floor(b))
            w1, a1 = ss.wave(p1)
            w0, a0 = ss.wave(p0)
            want.append(" ".join(repr(float(v)) for v in (clock, period, p1, p0, w1, a1, w0, a0)))
    write(os.path.join(out, "want.txt"), "".join(s + "\n" for s in want))


def main(argv):
    mode, out = argv[1], argv[2]
    if mode == "sound":
        sound_case(out, int(argv[3]))
    elif mode == "window":
        window_case(out, int(argv[3]))
    elif mode == "strips":
        strips_case(out, int(argv[3]))
    elif mode == "waves":
        waves_case(out)
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
