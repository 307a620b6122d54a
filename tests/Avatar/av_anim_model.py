#!/usr/bin/env python3
"""The character animation's sequence look-up, written from the stance,
action and sequence fallback tables, over generated model files with random
sequence sets.

Usage: av_anim_model.py SEED COUNT OUTDIR

Writes OUTDIR/anim_N.mdl (N = 0..COUNT-1) and prints, per model:
  MODEL anim_N.mdl GROUPS g
  LINKS id ... (the model's link location ids)
  then 63 lines "ACTION a id_0 ... id_11": for each stance the sequence id the
  look-up finds (0 when none).
  then 12 lines "BASE s base found_index" for a base in each stance.
The last model holds the idle's sequence as its group 255.

The look-up: for name A then name B of the action (none skipped), for each
pass 0..2 the base is the fallback column of the name (-1 skipped); the own
stance, then its seven fallbacks (pass 0 of an own-stance-first action tries
only the own stance), then every stance not yet tried from the lowest; a
stance is found when base * 23 + its letter index - 0x20000000 (mod 2^32) is
a sequence id of the model.
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "worldgen"))
import model  # noqa: E402

M32 = 0xFFFFFFFF

# stance -> (letter index, fallbacks)
STANCES = [
    (19, [1, 9, 5, 3, 4, 8, 7]), (17, [9, 5, 0, 3, 4, 8, 7]), (20, [1, 9, 5, 0, 3, 4, 7]),
    (7, [4, 2, 1, 9, 0, 8, 7]), (1, [1, 2, 9, 0, 3, 8, 7]), (18, [1, 7, 8, 0, 4, 3, 9]),
    (14, [3, 4, 0, 1, 8, 7, 9]), (16, [1, 2, 8, 9, 0, 4, 3]), (2, [7, 1, 2, 9, 0, 3, 4]),
    (3, [1, 2, 5, 0, 3, 8, 4]), (22, [3, 8, 2, 1, 0, 7, 9]), (0, [5, 1, 8, 2, 7, 3, 9]),
]

# action -> (name A, name B, own stance first); -1 none, -2..-4 passed on.
ACTIONS = [
    (0x33e48df5, -1, 0), (0x33e48d3c, -1, 0), (0x33e46f23, -1, 0), (0x3712868a, -1, 0), (0x372f7bdc, -1, 0),
    (0x370d234d, 0x33e3fea7, 0), (0x33e46e31, -1, 0), (0x37128598, -1, 0), (0x31b7057b, -1, 0),
    (0x372f7cce, -1, 0), (0x300025fb, -1, 0), (0x370d243f, -1, 0), (-3, -1, 0), (-3, -1, 0),
    (0x3001ce8e, -1, 0), (0x30022d0d, -1, 0), (0x33bbd495, -1, 0), (0x365be353, -1, 0), (0x337428c9, -1, 0),
    (0x3712c1c2, -1, 0), (0x372c6088, -1, 0), (0x365bd0e4, -1, 0), (0x37136d6f, -1, 0), (0x372d0c35, -1, 0),
    (0x365bea51, -1, 0), (0x304ed229, -1, 0), (0x304fef53, -1, 0), (0x371386dc, -1, 0), (0x372d25a2, -1, 0),
    (0x35a3bf31, 0x00000000, 0), (0x365bf223, 0x37316ac3, 0), (0x36ff1a97, -1, 0), (0x304fef10, -1, 0),
    (0x35b1c59c, -1, 0), (0x33d7112b, 0x300f0b66, 0), (0x3712868a, -1, 0), (0x30321b82, -1, 0),
    (0x3158bd67, -1, 0), (0x36557af2, -1, 0), (0x3719e6e0, -1, 0), (0x305ea15b, -1, 0), (0x337c96c1, -1, 0),
    (0x3001dcfe, -1, 0), (0x3011e7b1, -1, 0), (0x34d2901f, -1, 1), (-4, -1, 0), (0x34249693, -1, 0),
    (0x35621277, -1, 0), (0x30398267, -1, 0), (0x3160244c, -1, 0), (0x305009be, -1, 0), (0x3176aba3, -1, 0),
    (0x37306e37, 0x30500ff1, 0), (0x338019b5, -1, 0), (0x36738a6d, -1, 0), (0x338019b5, 0x36d2d133, 0),
    (0x3001eff5, -1, 0), (0x33e47bf0, -1, 0), (0x33d7112b, 0x300f0b66, 0), (-2, -1, 0), (-2, -1, 0),
    (0x30213bc4, -1, 0), (0x30213bc4, -1, 0),
]

# The sequence fallback rows the program carries: id -> (first, second).
FALLBACKS = {0x337C96C1: (0x3712868A, -1)}


def fallback(name, column):
    name &= M32
    if column == 0:
        return name
    row = FALLBACKS.get(name)
    return -1 if row is None else row[column - 1]


def seq_id(base, stance):
    return (base * 23 + STANCES[stance][0] - 0x20000000) & M32


def look_up(ids, stance, action):
    a, b, own_first = ACTIONS[action]
    for name in (a, b):
        if name == -1:
            continue
        for p in range(3):
            base = fallback(name, p)
            if base == -1 or base == M32:
                continue
            order = [stance]
            if not (p == 0 and own_first):
                order += STANCES[stance][1]
                order += [s for s in range(12) if s not in order]
            for s in order:
                if seq_id(base, s) in ids:
                    return seq_id(base, s)
    return 0


def find_base(first_of, stance, base):
    for s in (stance, STANCES[stance][1][0], STANCES[stance][1][1], 0):
        sid = seq_id(base, s)
        if sid in first_of:
            return first_of[sid]
    return -1


def main(argv):
    seed, count, out = int(argv[1]), int(argv[2]), argv[3]
    rng = random.Random(seed)
    names = sorted({n & M32 for a, b, _ in ACTIONS for n in (a, b) if n != -1} | {0x3712868A})
    for n in range(count):
        ids = set()
        # A few names in several stances each, so that the stance order shows.
        for name in rng.sample(names, rng.randint(0, 14)):
            for stance in rng.sample(range(12), rng.randint(1, 5)):
                ids.add(seq_id(name, stance))
        for _ in range(rng.randint(0, 5)):
            ids.add(rng.getrandbits(32))
        if n == count - 1:
            # The idle's sequence as group 255 (after 255 smaller ids): a
            # cache that kept group numbers as they are would read it as
            # "none".
            target = seq_id(0x33E46F23, 0)
            ids = set(rng.sample(range(1, target), 255)) | {target}
            ids |= {target + 1 + k for k in range(20)}
        groups = sorted(ids)
        seqs = []
        for sid in groups:
            for _ in range(rng.choice([1, 1, 1, 2, 3])):
                seqs.append(sid)
        first_of = {}
        for i, sid in enumerate(seqs):
            first_of.setdefault(sid, i)
        links = [rng.randrange(1, 40) for _ in range(rng.randint(0, 6))]
        d_mesh, d_skel = {}, {}
        m, _ = model.mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
        s, _ = model.skeleton(d_skel, extents=[(0, 4.0, 8.0, 0.0)], links=len(links), link_ids=links or None,
                              sequences=[(0, sid, 1000 * i, 1000 * i + 500, 0, 0, 0, i) for i, sid in enumerate(seqs)])
        name = "anim_%d.mdl" % n
        model.write_model(out, name, m, s)
        print("MODEL %s GROUPS %d" % (name, len(groups)))
        print("LINKS " + " ".join(str(x) for x in links))
        for action in range(63):
            print("ACTION %d %s" % (action, " ".join(str(look_up(ids, st, action)) for st in range(12))))
        for stance in range(12):
            base = rng.choice(names)
            print("BASE %d %d %d" % (stance, base, find_base(first_of, stance, base)))


if __name__ == "__main__":
    main(sys.argv)
