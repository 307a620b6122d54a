#!/usr/bin/env python3
"""The order of guild members inside a rank, written out from the roster's
description over generated members and one clock reading: online members
first by character name; offline members with offline information by the
shown unit and count of their offline time, then by name; those without
information last, by name.

Output: "now N", then "member name status minutes receivedMs" per member in
the order generated, then "order name name ..." sorted."""
import random

U32 = 0xFFFFFFFF
MONTH, YEAR = 2629744, 31556926


def split(seconds):
    for unit, limit, size in ((0, 60, 1), (1, 3600, 60), (2, 86400, 3600), (3, 604800, 86400),
                              (4, MONTH, 604800), (5, YEAR, MONTH)):
        if seconds < limit:
            return unit, seconds // size
    return 6, seconds // YEAR


def key(m, now):
    if m['status']:
        return (0, 0, 0, m['name'])
    if not m['minutes']:
        return (2, 0, 0, m['name'])
    seconds = (((now - m['received']) & U32) // 1000 + m['minutes'] * 60) & U32
    unit, count = split(seconds)
    return (1, unit, count, m['name'])


rng = random.Random(172)
now = rng.randrange(1 << 31, 1 << 32)
members = []
names = set()
while len(members) < 400:
    name = ''.join(rng.choice('ABCabcXYZ') for _ in range(rng.randrange(1, 7)))
    if name in names:
        continue
    names.add(name)
    status = rng.choice([0, 0, 0, 1, 2, 3])
    minutes = rng.choice([0, 0, 1, 2, 59, 60, 61, 179, 180, 1439, 1440, 2879, 2880, 10079, 10080,
                          43829, 43830, 525948, 600000, rng.randrange(1, 1 << 20)])
    received = (now - rng.choice([0, 999, 1000, 59999, 60000, 3599999, rng.randrange(1 << 31)])) & U32
    members.append(dict(name=name, status=status, minutes=minutes, received=received))

print('now', now)
for m in members:
    print('member', m['name'], m['status'], m['minutes'], m['received'])
print('order', ' '.join(m['name'] for m in sorted(members, key=lambda m: key(m, now))))
