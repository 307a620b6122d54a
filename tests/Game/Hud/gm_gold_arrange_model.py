#!/usr/bin/env python3
"""The gold display's measure and arrange as the Part states them, over
random text sizes, heights, widths and the two alignments, with and without
the platinum part and the label. One line a case:
'style w h gw gh pw ph lw lh plat label | mw mh s gix giy gtx gty pix piy ptx pty lx ly'
(places of children not there are 0 0)."""
import random

rng = random.Random(1739)
for _ in range(400):
    style = rng.choice([0, 0x1000])
    w = float(rng.choice([0, 60, 100, 173, 300]))
    h = float(rng.choice([8, 16, 31, 32, 33, 48]))
    gw, gh = float(rng.choice([-3, 0, 12, 25, 40])), float(rng.choice([10, 14, 40]))
    pw, ph = float(rng.choice([-1, 0, 9, 30])), float(rng.choice([10, 14, 36]))
    lw, lh = float(rng.choice([0, 20, 55])), float(rng.choice([12, 50]))
    plat, label = rng.randrange(2), rng.randrange(2)
    s = min(h, 32.0)
    W = lambda v: max(v, 0.0)
    mw, mh = W(gw) + s, max(s, gh)
    if label:
        mw += lw
        mh = max(mh, lh)
    if plat:
        mw += W(pw) + s + 4
        mh = max(mh, ph)
    gi = gt = pi = pt = lb = (0.0, 0.0)
    if style & 0x1000:
        x = 0.0
        if plat:
            pt = (x, -1.0)
            x += W(pw)
            pi = (x, 0.0)
            x += s + 4
        gt = (x, -1.0)
        x += W(gw)
        gi = (x, 0.0)
        if label:
            lb = (x + s, 0.0)
    else:
        x = w
        if label:
            x -= W(lw)
            lb = (x, 0.0)
        gi = (x - s, 0.0)
        gt = (x - s - W(gw), -1.0)
        if plat:
            pi = (gt[0] - s - 4, 0.0)
            pt = (pi[0] - W(pw), -1.0)
    vals = [mw, mh, s, *gi, *gt, *pi, *pt, *lb]
    print(style, w, h, gw, gh, pw, ph, lw, lh, plat, label, "|", *("%g" % v for v in vals))
