#!/usr/bin/env python3
"""The skill type lines written out from the skill texts' description, for
every kind 0..30, the attack table and the global table, under each of the
flag bits E (4), P (8), Q (2), the concise preference and the plain view.
Rows whose flags the description rules out are left out.

Lines: "type kind flags concise plain id", "attack compat combo flags
concise id", "global profession title flags concise id"."""

E, P, Q = 4, 8, 2
MISSING = 3
OUT = None  # ruled out


def view(flags, concise, plain):
    if plain:
        flags &= ~(E | P | Q)
    if not concise:
        flags &= ~(Q | P)
    return (1 if flags & E else 0, 1 if flags & P else 0, 1 if flags & Q else 0, flags)


def three_way(e, p, q, plain_ids, q_ids):
    # plain_ids: (noE noP, noE P, E noP, E P); q_ids: (noE, E)
    if not q:
        return plain_ids[e * 2 + p]
    if p:
        return OUT
    return q_ids[e]


def kind_line(kind, e, p, q, flags):
    only = {1: 34036, 2: 931, 13: 52243, 23: 32219, 29: 51773}
    plus = {3: 956, 8: 940, 9: 32224, 11: 32222, 12: 952, 15: 944, 16: 942, 19: 923, 20: 938,
            21: 958, 24: 32220, 25: 954, 27: 36382, 28: 18450}
    if kind in only:
        return only[kind] if not (e or p or q) else OUT
    if kind in plus:
        return plus[kind] + e if not (p or q) else OUT
    if kind == 4:
        return three_way(e, p, q, (948, 64890, 949, 71977), (64891, 64889))
    if kind == 5:
        return three_way(e, p, q, (946, 64887, 947, 71976), (64888, 64886))
    if kind == 7:
        return three_way(e, p, q, (936, 82819, 937, 82818), (64885, 64884))
    if kind == 10:
        return three_way(e, p, q, (960, 71979, 961, 71978), (64895, 64894))
    if kind == 6:
        if p:
            return OUT
        alt = flags & 0x800000
        return (92313 if alt else 950) if not e else (92312 if alt else 951)
    if kind == 26:
        return (39729 if e else 38863) if not (p or q) else OUT
    return MISSING


def attack_line(a, s, e, p, q):
    if s == 0:
        if a == 2:
            if q:
                return OUT
            return (64883 if p else 915) if not e else (71973 if p else 916)
        if a == 64:
            if p:
                return OUT
            return (71975 if q else 36632) if not e else (71974 if q else 36633)
        table = {1: 913, 16: 917, 32: 36630, 70: 40705, 128: 921, 185: 919, 255: 911}
        if a in table:
            return table[a] + e if not (p or q) else OUT
        return MISSING
    if s in (1, 2, 3) and a == 8:
        return {1: 927, 2: 929, 3: 925}[s] + e if not (p or q) else OUT
    if s in (1, 2, 3) and a == 185:
        return 919 + e if not (p or q) else OUT
    return MISSING


def global_line(prof, title, e, p, q):
    if p or q:
        return OUT
    if title == 40:
        return 73526 + e
    if prof == 2:
        return 933 if e else 932
    if prof == 8:
        return 935 if e else 934
    return MISSING


FLAG_SETS = [0, E, P, Q, E | P, E | Q, P | Q, E | P | Q, 0x800000, 0x800000 | E]

for kind in range(31):
    if kind in (14, 22):
        continue
    for flags in FLAG_SETS:
        for concise in (0, 1):
            for plain in (0, 1):
                if kind in (17, 18):
                    print("type", kind, flags, concise, plain, 1)
                    continue
                e, p, q, f = view(flags, concise, plain)
                line = kind_line(kind, e, p, q, f)
                if line is not OUT:
                    print("type", kind, flags, concise, plain, line)

for a in (0, 1, 2, 8, 16, 32, 64, 70, 128, 185, 255, 3):
    for s in range(4):
        for flags in FLAG_SETS[:8]:
            for concise in (0, 1):
                e, p, q, _ = view(flags, concise, 0)
                line = attack_line(a, s, e, p, q)
                if line is not OUT:
                    print("attack", a, s, flags, concise, line)

for prof, title in ((2, 48), (8, 48), (2, 40), (1, 48), (0, 7)):
    for flags in FLAG_SETS[:8]:
        for concise in (0, 1):
            e, p, q, _ = view(flags, concise, 0)
            line = global_line(prof, title, e, p, q)
            if line is not OUT:
                print("global", prof, title, flags, concise, line)
