#!/usr/bin/env python3
"""The automatic candidate's score in float64 (numpy), for the selection.

Usage: av_select_model.py SCENES_FILE

Each line of the file is a scene: "n fx fy px py stickiness candidate
x1 y1 ... xn yn", agents numbered 1..n in that order (the order they are
found in), F = (fx, fy) the viewer's ground direction, P = (px, py) the
focus, candidate 0 for none. Prints one line a scene: "winner ambiguous
sticky", winner 0 for nobody; ambiguous 1 when a comparison or the range
test lies within rounding (float32 and float64 may tell it apart); sticky
1 when the winner without stickiness would be another.

An agent counts within 1250 units of P (squared distance at most
1,562,500). With d its distance, g = max(0, (168 - d) / 168) favours the
near, the facing u = ((A - P) . F) / d gives w = ((u - 0.5) * 2)^3 above
0.5 (else 0), far = max(0, (12499.997 - d) * 0.00008), and the score is
(0.2 * (1 - (1 - g)^2) + g + w * (far - g)) / 1.2. Scanning in order, an
agent becomes the best when its score beats the best score b so far, which
counts as b / k when the agent is the current candidate and as b * k when
the best so far is the candidate, k = 1 + stickiness * 0.5 while the
stickiness lasts (else 1).
"""
import sys

import numpy as np

RANGE_SQ = 1562500.0
EPS = 1e-5


def choose(f, p, stickiness, candidate, xy):
    k = 1.0 + stickiness * 5.0 * 0.1 if stickiness > 0 else 1.0
    best, b = 0, 0.0
    ambiguous = False
    rel = xy - p
    d2 = np.einsum("ij,ij->i", rel, rel)
    for i in range(len(xy)):
        agent = i + 1
        if abs(d2[i] - RANGE_SQ) < 1.0:
            ambiguous = True
        if d2[i] > RANGE_SQ:
            continue
        d = np.sqrt(d2[i])
        g = max(0.0, (168.0 - d) / 168.0)
        u = float(rel[i] @ f) / d if d > 0 else 0.0
        w = ((u - 0.5) * 2.0) ** 3 if u > 0.5 else 0.0
        far = max(0.0, (12499.997 - d) * 0.00008)
        score = (0.2 * (1.0 - (1.0 - g) ** 2) + g + w * (far - g)) / 1.2
        if agent == candidate:
            against = b / k
        elif best == candidate:
            against = b * k
        else:
            against = b
        if not (score == 0.0 and against == 0.0) and abs(score - against) < EPS:
            ambiguous = True
        if score > against:
            best, b = agent, score
    return best, ambiguous


def main(argv):
    out = []
    with open(argv[1]) as scenes:
        for line in scenes:
            v = line.split()
            if not v:
                continue
            n = int(v[0])
            f = np.array([float(v[1]), float(v[2])])
            p = np.array([float(v[3]), float(v[4])])
            stickiness = float(v[5])
            candidate = int(v[6])
            xy = np.array([float(x) for x in v[7:7 + 2 * n]]).reshape(n, 2)
            best, ambiguous = choose(f, p, stickiness, candidate, xy)
            plain, plain_ambiguous = choose(f, p, 0.0, candidate, xy)
            sticky = best != plain and not plain_ambiguous
            out.append("%d %d %d" % (best, 1 if ambiguous else 0, 1 if sticky else 0))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv)
