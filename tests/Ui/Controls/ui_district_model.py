#!/usr/bin/env python3
"""The district lists' filling rules, written from the rules alone.

Prints three kinds of lines:
  "K login kinds..."                 the region kinds offered, in list order
  "L login kind languages..."        the shown languages of a kind, ascending
  "D facts... | trivial n entries... | selected"
                                     the drop list of random facts
Facts: current (map region language district), target (the same), login
region, interface language, map type, counts known, count, last region,
last language, remembered entry (kind region language district).
"""
import random
import sys

INTERNATIONAL = -2
REGION_NONE, LANGUAGE_NONE, MAP_NONE = 7, 18, 877
MAX_NUMBER = 4095
GROUP = {0: 0, 1: 0, 2: 0, 3: 0, 4: 0, 5: 6, 6: 7}
MULTI = [0, 2, 3, 4, 5, 9, 10]
ANY, ANY_DIALOG, MORE, NUMBER, NO_ENTRY = 0, 1, 2, 3, 4


def compatible(login, other):
    if login not in GROUP:
        return False
    if other == INTERNATIONAL:
        return GROUP[login] == 0
    return other in GROUP and GROUP[login] == GROUP[other]


def languages(region):
    return MULTI if region == 2 else [0]


def language_valid(region, language):
    return language if region == 2 and language in MULTI else 0


def kind_of(region):
    return {0: 0, 6: 1, 5: 2, 1: 3, 3: 3, 4: 3, 2: 4, INTERNATIONAL: 5}.get(region, 6)


def shown(region, language):
    return {1: 1, 3: 6, 4: 8, 5: 7, 6: 7}.get(region, language)


def reachable(login):
    return [r for r in list(range(7)) + [INTERNATIONAL] if compatible(login, r)]


def kinds(login):
    have = {kind_of(r) for r in reachable(login)}
    return [k for k in (0, 4, 3, 1, 2, 5) if k in have]


def shown_languages(login, kind):
    if kind == 5:
        return [0]
    out = set()
    for r in reachable(login):
        if kind_of(r) == kind:
            out.update(shown(r, l) for l in languages(r))
    return sorted(out)


def is_region(r):
    return 0 <= r <= 6 or r == INTERNATIONAL


def fits(region, language):
    return is_region(region) and 0 <= language <= 10


def trivial(f):
    if f["maptype"] == 19 and compatible(f["login"], INTERNATIONAL):
        return True
    cur = f["cur"]
    return all((r, l) == (cur[1], cur[2]) for r in reachable(f["login"]) for l in languages(r))


def clamp(count):
    return min(count, MAX_NUMBER)


def entries(f):
    out = []
    seen = set()

    def add(kind, region, language, district):
        e = (kind, region, language, district)
        if e not in seen:
            seen.add(e)
            out.append(e)

    mp, region, language, district = f["cur"]
    if mp >= MAP_NONE:
        return out
    if district > MAX_NUMBER:
        district = 0
    n = clamp(f["count"]) if f["known"] and f["count"] else 1
    if fits(region, language):
        add(ANY, region, language, 0)
        for i in range(1, n + 1):
            add(NUMBER, region, language, i)
        if district > n:
            add(NUMBER, region, language, district)
    tm, tr, tl, td = f["target"]
    if (tm < MAP_NONE and fits(tr, tl) and (tr != region or tl != language or (td > n and td != district))
            and 0 <= td <= MAX_NUMBER):
        add(NUMBER if td else ANY, tr, tl, td)
    for l in languages(region):
        if l != language and (l == 0 or l == f["iface"]) and fits(region, l):
            add(ANY, region, l, 0)
    if not trivial(f):
        login = f["login"]
        if region == INTERNATIONAL:
            lr, ll = f["last"]
            if (is_region(lr) and 0 <= ll <= 10 and compatible(login, lr) and language_valid(lr, ll) == ll):
                add(ANY, lr, ll, 0)
            elif is_region(login):
                add(ANY, login, language_valid(login, f["iface"]), 0)
        elif compatible(login, INTERNATIONAL):
            add(ANY, INTERNATIONAL, 0, 0)
        add(MORE, REGION_NONE, LANGUAGE_NONE, 0)
    return out


def select(es, remembered, cur):
    kind, region, language, district = remembered
    for i, e in enumerate(es):
        if kind == MORE and e[0] == MORE:
            return i
        if kind in (ANY, ANY_DIALOG) and e[0] in (ANY, ANY_DIALOG) and e[1:3] == (region, language):
            return i
        if kind == NUMBER and e == (NUMBER, region, language, district):
            return i
    want = NUMBER if cur[3] > 0 else ANY
    for i, e in enumerate(es):
        if e[0] == want and e[1:3] == (cur[1], cur[2]) and (want == ANY or e[3] == cur[3]):
            return i
    return -1


def random_place(rng, none_share):
    if rng.random() < none_share:
        return (MAP_NONE, REGION_NONE, LANGUAGE_NONE, -1)
    region = rng.choice([INTERNATIONAL, 0, 1, 2, 3, 4, 5, 6])
    language = rng.choice(languages(region) + [rng.randrange(11)])
    district = rng.choice([0, 0, 1, 2, 3, 7, 40, 5000])
    return (rng.randrange(1, 877), region, language, district)


def main():
    rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 146)
    for login in range(7):
        print("K", login, *kinds(login))
        for kind in range(6):
            print("L", login, kind, *shown_languages(login, kind))
    for _ in range(3000):
        cur = random_place(rng, 0.05)
        target = random_place(rng, 0.4)
        if target[0] != MAP_NONE and rng.random() < 0.5:
            target = (cur[0],) + target[1:]
        f = {
            "cur": cur,
            "target": target,
            "login": rng.randrange(7),
            "iface": rng.randrange(11),
            "maptype": rng.choice([19, 4, 1]),
            "known": rng.randrange(2),
            # A count past the entry's bits is rare: its list is 4,000 long.
            "count": 70000 if rng.random() < 0.01 else rng.choice([0, 1, 3, 12]),
            "last": (rng.choice([INTERNATIONAL, 0, 1, 2, 3, 5, 6, 7, 9]), rng.choice([0, 2, 3, 9, 11, 18])),
        }
        es = entries(f)
        if es and rng.random() < 0.6:
            remembered = rng.choice(es)
            if rng.random() < 0.3:
                remembered = (rng.choice([ANY, ANY_DIALOG, NUMBER]), remembered[1], remembered[2],
                              rng.choice([1, 2, 9]))
        else:
            remembered = (NO_ENTRY, 0, 0, 0)
        facts = list(cur) + list(target) + [f["login"], f["iface"], f["maptype"], f["known"], f["count"]]
        facts += list(f["last"]) + list(remembered)
        words = []
        for e in es:
            words += list(e)
        print("D", *facts, "|", int(trivial(f)), len(es), *words, "|", select(es, remembered, cur))


if __name__ == "__main__":
    main()
