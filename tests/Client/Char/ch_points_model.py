#!/usr/bin/env python3
"""Model of the character client's point counters and player flag word,
written from their rules.

Fifteen counters, each a current and a published value (u32, both 0 at
first). Replays seeded random sequences of:

  ea V0..V14    every kind: changed when its published value is not 0 and
                differs from the new one; both values become the new one;
                a changed kind posts its number
  ef K D        K outside 0..14: dropped whole. Else current += D (u32);
                with a controlled character and D not negative (as int32)
                the avatar shows the gain (kind 0: effect 4 {D}; kinds 1,
                3, 5, 11: effect 5 {0, 1, 3, 2 in that order, D}); then,
                unless a publication is pending, one is requested
  f0 V M        flags = (flags & ~M) | V, posted as {M, flags}
  run           the avatar module runs the held publication, if any: every
                kind whose current value differs from its published one is
                published and posts its number, kind 9 followed by the chat
                line (value, class 5 up to 10, 10 for 11..15, 15 from 16)
  own 0|1       the controlled character comes or goes

Each line: the operation, " ; ", the events it causes in order, " ; ",
the state after it (current values, published values, flag word):

  p:K      points kind K changed        c:V:C    chat line value V class C
  f:M:F    flag post                    e4:D / e5:W:D   avatar gain effects
  d        publication requested        x        message dropped
"""
import random
import sys

M32 = 0xFFFFFFFF
GAINS = {1: 0, 3: 1, 5: 3, 11: 2}


def classify(v):
    return 5 if v <= 10 else 10 if v <= 15 else 15


def main(path, seed):
    rnd = random.Random(seed)
    cur, pub = [0] * 15, [0] * 15
    flags, pending, own = 0, False, False
    lines = []

    def small():
        # Few distinct values so that equal and unequal cases both happen,
        # with kind 9's class edges among them.
        return rnd.choice([0, 0, 1, 5, 7, 10, 11, 15, 16, 40, rnd.randrange(0, 1 << 32)])

    for _ in range(3000):
        r = rnd.random()
        ev = []
        if r < 0.12:
            vals = [small() for _ in range(15)]
            op = "ea " + " ".join(map(str, vals))
            for k in range(15):
                changed = pub[k] != 0 and pub[k] != vals[k]
                cur[k] = pub[k] = vals[k]
                if changed:
                    ev.append("p:%d" % k)
        elif r < 0.55:
            k = rnd.choice([0, 1, 3, 5, 9, 9, 9, 11, 2, 14, rnd.randrange(0, 15), 15, 0xFFFFFFFF]) \
                if rnd.random() < 0.97 else rnd.randrange(15, 1 << 32)
            d = rnd.choice([1, 2, 3, 5, 9, 0, (-1) & M32, (-4) & M32, rnd.randrange(0, 1 << 32)])
            op = "ef %d %d" % (k, d)
            if k > 14:
                ev.append("x")
            else:
                cur[k] = (cur[k] + d) & M32
                if own and d < 0x80000000:
                    if k == 0:
                        ev.append("e4:%d" % d)
                    elif k in GAINS:
                        ev.append("e5:%d:%d" % (GAINS[k], d))
                if not pending:
                    pending = True
                    ev.append("d")
        elif r < 0.70:
            v = rnd.choice([0, 1, 4, 5, 0x80000000, rnd.randrange(0, 1 << 32)])
            m = rnd.choice([0, 4, 0xFFFFFFFF, 0x0000FFFF, rnd.randrange(0, 1 << 32)])
            op = "f0 %d %d" % (v, m)
            flags = (flags & (~m & M32)) | v
            ev.append("f:%d:%d" % (m, flags))
        elif r < 0.95:
            op = "run"
            if pending:
                pending = False
                for k in range(15):
                    if cur[k] != pub[k]:
                        pub[k] = cur[k]
                        ev.append("p:%d" % k)
                        if k == 9:
                            ev.append("c:%d:%d" % (cur[k], classify(cur[k])))
        else:
            own = not own
            op = "own %d" % int(own)
        state = " ".join(map(str, cur + pub + [flags]))
        lines.append("%s ; %s ; %s" % (op, " ".join(ev), state))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 7201)
