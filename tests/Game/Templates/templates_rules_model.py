"""The template fit rules, written from their description, over random
agents, templates, campaign masks and own-player flags.

argv[1]: the campaign of professions 0..10, space-separated (the game's
table). Prints one line a case:
  skill own observing instance agentPrimary bits mask maskD flag11 primary secondary uses  flags result text
  equip own observing instance agentPrimary flag11 count (slot item n u0 u1 u2)x7  flags result profession text
Equipment entries read the fixture tables below: base item b has
profession BASE[b], upgrade u profession UPGRADE[u] (11 none, 0 an empty row).
"""
import random
import sys

BASE = {0: 0, 1: 3, 2: 5, 3: 11, 4: 3}
UPGRADE = {0: 0, 1: 3, 2: 6, 3: 11, 4: 5}

def check_skill(c, campaign):
    if c["observing"]:
        return 1, 0
    f = 0
    if c["instance"] != 0:
        f |= 1
    if c["agentPrimary"] != c["primary"]:
        f |= 16
    if c["uses"] and c["secondary"] and c["own"]:
        bit = 1 << campaign[c["secondary"]]
        missing_main = not (c["mask"] & bit)
        missing_d = not (c["maskD"] & bit)
        if (missing_d if c["flag11"] else missing_main):
            if missing_d:
                f |= 8
            if missing_main:
                f |= 4
        if not (c["bits"] & (1 << c["secondary"])):
            f |= 2
    return f, int(f == 0)

def check_equip(c):
    if c["observing"]:
        return 1, 0, 11
    if c["own"] and not c["flag11"]:
        return 0, 0, 11
    f, p = 0, 11
    if c["instance"] != 0:
        f |= 1
    for slot, item, ups in c["entries"]:
        if slot < 2:
            continue
        profs = [BASE[item]] if item else [UPGRADE[u] for u in reversed(ups)]
        for q in profs:
            if q in (0, 11):
                continue
            p = q
            if q != c["agentPrimary"]:
                f |= 16
    return f, int(f == 0), p

def text(own, flags, secondary):
    if flags & 16:
        return 47356
    if not secondary or not own:
        return 0
    both = flags & 12
    if both == 12:
        return 47353
    if both == 4:
        return 47354
    if both == 8:
        return 47355
    if flags & 2:
        return 47352
    return 0

def main():
    campaign = [int(x) for x in sys.argv[1].split()]
    rnd = random.Random(180)
    for _ in range(400):
        c = {
            "own": rnd.random() < 0.7,
            "observing": rnd.random() < 0.08,
            "instance": rnd.choice([0, 0, 0, 0, 1, 2]),
            "agentPrimary": rnd.randint(1, 10),
            "bits": rnd.getrandbits(11),
            "mask": rnd.getrandbits(6),
            "maskD": rnd.getrandbits(6),
            "flag11": rnd.random() < 0.5,
        }
        c["primary"] = c["agentPrimary"] if rnd.random() < 0.7 else rnd.randint(1, 10)
        # A template's secondary profession is never its primary.
        c["secondary"] = rnd.choice([0] + [p for p in range(1, 11) if p != c["primary"]])
        c["uses"] = rnd.random() < 0.7
        f, r = check_skill(c, campaign)
        uses = int(c["uses"] and c["secondary"] != 0)
        print("skill", int(c["own"]), int(c["observing"]), c["instance"], c["agentPrimary"], c["bits"], c["mask"],
              c["maskD"], int(c["flag11"]), c["primary"], c["secondary"], uses, f, r,
              text(c["own"], f, c["secondary"]))
    for _ in range(300):
        c = {
            "own": rnd.random() < 0.5,
            "observing": rnd.random() < 0.08,
            "instance": rnd.choice([0, 0, 0, 1]),
            "agentPrimary": rnd.choice([3, 5, 6]),
            "flag11": rnd.random() < 0.8,
        }
        entries = []
        for _ in range(rnd.randint(0, 7)):
            slot = rnd.randint(0, 7)
            item = rnd.choice([0, 0, 1, 2, 3, 4])
            ups = [rnd.randint(0, 4) for _ in range(rnd.randint(0, 3))]
            entries.append((slot, item, ups))
        c["entries"] = entries
        f, r, p = check_equip(c)
        fields = []
        for i in range(7):
            if i < len(entries):
                slot, item, ups = entries[i]
                u = ups + [0] * (3 - len(ups))
                fields += [slot, item, len(ups)] + u
            else:
                fields += [0, 0, 0, 0, 0, 0]
        print("equip", int(c["own"]), int(c["observing"]), c["instance"], c["agentPrimary"], int(c["flag11"]),
              len(entries), *fields, f, r, p, text(c["own"], f, 0))

main()
