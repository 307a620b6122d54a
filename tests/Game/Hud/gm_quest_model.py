# The quest completion panel's choices as its rules read, written apart
# from the code:
#  "banner CODE T R W3 W4 P FILE SEQ" for every completion code over map
#  types 0..6, results 0..4, result and outcome words 0..3 and the party
#  bit (FILE 0: no banner can be chosen);
#  "rewards N k a b c ... | LINES" for random reward records, LINES the
#  rewards text's elements "text n v1 v2 v3 kindtext" joined by ";".
import random

QUEST, GAIN, MISSION, OUTCOME, FIFTH = 0x1000014F, 0x10000150, 0x10000151, 0x10000152, 0x10000153


def banner(code, t, r, w3, w4, p):
    if code == QUEST:
        return 301094, 0x35E6AE29
    if code == GAIN:
        return 301107, 0x35E6AE29
    if code == FIFTH:
        return 293044, 0xD08981E2
    if code == MISSION:
        if r not in (1, 2, 3):
            return 0, 0
        if p:
            if t not in (2, 4, 5):
                return 0, 0
            return 293044, {1: 0xEED59343, 2: 0x36375250, 3: 0x3000A470}[r]
        if t == 2:
            f = 175190
        elif t in (4, 5):
            f = 229493
        else:
            return 0, 0
        return f, {1: 0x31E4DA33, 2: 0x36375250, 3: 0x3000A470}[r]
    # OUTCOME
    if p:
        x = w3 | w4
        if x & 1:
            return 293044, (0x36375250 if x & 2 else 0xEED59343)
        if x & 2:
            return 293044, 0xEFFC3528
        return 0, 0
    if not (w4 & 1 or w4 & 2):
        return 0, 0
    if w4 & 1:
        return 9179, (0xCB8A2E7F if w3 & 2 else 0xEED59343)
    return 9179, (0xB23844D1 if w3 & 1 else 0xEFFC3528)


for code in (QUEST, GAIN, MISSION, OUTCOME, FIFTH):
    for t in range(7):
        for r in range(5):
            for w3 in range(4):
                for w4 in range(4):
                    for p in (0, 1):
                        f, s = banner(code, t, r, w3, w4, p)
                        print("banner", code, t, r, w3, w4, p, f, s)

KIND_TEXT = {1: 33633, 2: 33635, 3: 33634}


def plan(records):
    if not records:
        return []
    if len(records) == 1 and records[0][0] == 4:
        k, a, b, c = records[0]
        if a == 0:
            return [(3, 0, 0, 0, 0, 0)]
        if b and c:
            return [(61803, 3, a, b, c, 0)]
        if b:
            return [(61802, 2, a, b, 0, 0)]
        if c:
            return [(64899, 2, a, c, 0, 0)]
        return [(1237, 1, a, 0, 0, 0)]
    out = []
    for k, a, b, c in records:
        if k not in KIND_TEXT:
            continue
        if not out:
            out.append((33631, 0, 0, 0, 0, 0))
        out.append((2, 0, 0, 0, 0, 0))
        out.append((33630, 3, a, b, c, KIND_TEXT[k]))
    return out


rng = random.Random(161)
cases = [[(4, 0, 0, 0)], [(4, 5, 0, 0)], [(4, 5, 6, 0)], [(4, 5, 0, 7)], [(4, 5, 6, 7)], [(4, 0, 6, 7)],
         [(4, 1, 1, 1), (4, 2, 2, 2)], [(4, 1, 1, 1), (1, 2, 3, 4)], [(0, 1, 2, 3)], [(9, 1, 2, 3), (2, 4, 5, 6)]]
for _ in range(300):
    n = rng.randrange(1, 6)
    recs = []
    for _ in range(n):
        k = rng.choice((1, 2, 3, 1, 2, 3, 4, 0, 5, 0xFFFFFFFF))
        recs.append((k, rng.choice((0, 1, rng.randrange(1 << 32))), rng.choice((0, rng.randrange(1000))),
                     rng.choice((0, rng.randrange(1000)))))
    cases.append(recs)
for recs in cases:
    words = " ".join("%d %d %d %d" % r for r in recs)
    lines = ";".join("%d %d %d %d %d %d" % l for l in plan(recs))
    print("rewards", len(recs), words, "|", lines)
