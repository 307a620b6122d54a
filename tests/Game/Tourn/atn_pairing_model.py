# The parties of a tournament round as the pairing view orders them, written
# apart from the code: generated rounds (mutual pairs, one-sided opponents,
# both in state 5, kind-2 parties, opponents past the round), each line
# "round C N | o k s ; o k s ; ... | i slot ; i slot ; ..." for category C
# and N parties of opponent o, kind k and state s.
import random


def pair(parties, category):
    n = len(parties)
    paired = [False] * n
    rows, aside, slot = [], [], 0
    for i, (o, k, s) in enumerate(parties):
        if (category == 1 and k == 2) or paired[i]:
            continue
        # A missing opponent (an index past the round, or the party itself)
        # is an unreturned pairing.
        if 0 <= o < n and o != i and parties[o][0] == i and not (s == 5 and parties[o][2] == 5):
            rows += [(i, slot), (o, slot + 1)]
            paired[i] = paired[o] = True
            slot = 2 if slot == 0 else 0
        else:
            aside.append(i)
    return rows + [(i, 4) for i in aside]


def generate(rng, n):
    parties = [[-1, rng.choice([1, 1, 1, 2]), rng.randint(1, 13)] for _ in range(n)]
    order = list(range(n))
    rng.shuffle(order)
    for a, b in zip(order[0::2], order[1::2]):
        roll = rng.random()
        if roll < 0.55:
            parties[a][0], parties[b][0] = b, a
        elif roll < 0.65:
            parties[a][0], parties[b][0] = b, a
            parties[a][2] = parties[b][2] = 5
        elif roll < 0.8:
            parties[a][0] = b
        elif roll < 0.9:
            parties[a][0] = n + rng.randint(0, 3)
    return parties


rng = random.Random(20261231)
for case in range(300):
    n = rng.randint(0, 24)
    parties = generate(rng, n)
    category = rng.choice([1, 2])
    rows = pair(parties, category)
    print("round %d %d | %s | %s" % (category, n, " ; ".join("%d %d %d" % tuple(p) for p in parties),
                                     " ; ".join("%d %d" % r for r in rows)))
