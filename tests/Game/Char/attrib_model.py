#!/usr/bin/env python3
"""Models of the attributes window's progress parts, written from the rules
of the experience curve and of the title order, for the window's test.

Output lines:
  xp <experience> <level start> <next level start>
  title <id> <flags> <points> <rank> <rank points> <next rank> <next points> <lowest> <rank value>
  order <id> <id> ...
"""
import random
from fractions import Fraction

def X(level):
    return (300 * level + 1700) * level if level <= 21 else 15000 * level - 147400

def span(e):
    level = 0
    while X(level + 1) <= e:
        level += 1
    return X(level), X(level + 1)

NONE = 0xFFFFFFFF
rng = random.Random(170)
for e in [0, 1, 1999, 2000, 4599, 4600, 168000, 182599, 182600] + [rng.randrange(0, 400000) for _ in range(40)]:
    s, n = span(e)
    print("xp", e, s, n)

def bar(t):
    flags, points, rp, np_ = t["flags"], t["points"], t["rp"], t["np"]
    if flags & 1:
        return Fraction(min(points, 1000), 1000)
    if np_ == NONE:
        return Fraction(1)
    return Fraction(points - rp, np_ - rp)

titles, keys = [], set()
tid = 0
while len(titles) < 14:
    final = rng.random() < 0.3
    flags = rng.choice([0, 1, 2, 3])
    value = rng.choice([0, 0, 1, 2, 5])
    rp = rng.randrange(0, 500)
    np_ = NONE if final else rp + rng.randrange(1, 700)
    points = rng.randrange(max(rp, 1), (np_ if not final else rp + 900))
    t = dict(id=tid, flags=flags, points=points, rank=tid, rp=rp, next=tid + 20, np=np_, lowest=0, value=value)
    klass = 2 if value == 0 else flags & 1
    key = (0 if final else 1, klass, -value, -bar(t))
    if key in keys:
        continue
    keys.add(key)
    t["key"] = key
    titles.append(t)
    tid += 1
for t in titles:
    print("title", t["id"], t["flags"], t["points"], t["rank"], t["rp"], t["next"], t["np"], t["lowest"], t["value"])
print("order", " ".join(str(t["id"]) for t in sorted(titles, key=lambda t: t["key"])))
