#!/usr/bin/env python3
"""Model of the character client's quest log, written from its rules.

Replays seeded random server messages (adds 0x49 and 0x50, descriptions
0x4c and 0x54, marker 0x4d, moves 0x51, activation 0x53, removal 0x52,
done 0x4a, done set 0x4b, values 0x4e), including ones the client must
drop (a quest it does not hold, an add claiming a description), and
writes, for each message, the message, the UI broadcasts it must make and
the quest log it must leave:

  m CODE FIELD...     the message; floats by their bits, texts as tokens
                      ("-" the empty text)
  u CODE WORD...      one broadcast: a quest record {id, x, y, plane, 0,
                      map, flags}, a removal {id}, or the values list
                      {0, count, has entries, entries...}
  s ACTIVE D n WORD...  Q n  then per quest: ID FLAGS MAP X Y PLANE TEXT1
                      TEXT2 DETAIL VALUE DESC1 DESC2 (D the done words)
"""
import random
import struct
import sys

INF = float('inf')
NO_MAP = 877


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def tok(t):
    return t if t else '-'


def main(path):
    rnd = random.Random(4417)
    out = []
    quests = {}  # id -> dict
    active = 0
    done = []

    def quest_id():
        r = rnd.random()
        if r < 0.08:
            return rnd.randrange(0x80000000, 0x100000000)  # unsigned order
        return rnd.randrange(0, 12)

    def coord():
        return rnd.choice([0.0, 1.5, -2.25, 1e6, 96.0, INF])

    def text(n):
        return ''.join(rnd.choice('abcdefgh') for _ in range(rnd.randrange(0, n)))

    def record(q, flags=None):
        r = quests[q]
        return [q, bits(r['x']), bits(r['y']), r['plane'], 0, r['map'], r['flags'] if flags is None else flags]

    def new(q):
        quests[q] = dict(flags=0, t1='', t2='', t3='', value=0, x=INF, y=INF, plane=0, map=NO_MAP, d1='', d2='')

    def remove(q, posted):
        nonlocal active
        quests.pop(q, None)
        if active == q:
            active = 0
        posted.append([0x1000014c, q])

    for _ in range(3000):
        code = rnd.choice([0x49, 0x49, 0x50, 0x4c, 0x54, 0x54, 0x4d, 0x51, 0x51, 0x53, 0x52, 0x4a, 0x4b, 0x4e])
        q = quest_id()
        posted = []
        if code == 0x49:
            x, y, plane, m = coord(), coord(), rnd.randrange(0, 4), rnd.randrange(0, 0x10000)
            flags = rnd.choice([0, 1, 2, 0x100, 0x80000000, rnd.randrange(0, 1 << 32)])
            t1, t2, t3, value = text(8), text(8), text(8), rnd.randrange(0, 0x10000)
            fields = [q, bits(x), bits(y), plane, m, flags, tok(t1), tok(t2), tok(t3), value]
            if q not in quests:
                new(q)
                quests[q]['flags'] = flags
            quests[q].update(t1=t1, t2=t2, t3=t3, value=value, x=x, y=y, plane=plane, map=m)
            active = q
            posted.append([0x10000148] + record(q, flags))
        elif code == 0x50:
            flags = rnd.choice([0, 1, 2, 3, 0x40, 0x41])
            t1, t2, t3, value = text(8), text(8), text(8), rnd.randrange(0, 0x10000)
            fields = [q, flags, tok(t1), tok(t2), tok(t3), value]
            if not flags & 1:
                if q not in quests:
                    new(q)
                quests[q].update(flags=flags, t1=t1, t2=t2, t3=t3, value=value, x=INF, y=INF, plane=0, map=NO_MAP)
                posted.append([0x10000148] + record(q))
        elif code == 0x4c:
            d1, d2 = text(20), text(20)
            fields = [q, tok(d1), tok(d2)]
            if q in quests:
                quests[q].update(d1=d1, d2=d2)
                quests[q]['flags'] |= 1
                posted.append([0x10000149] + record(q))
        elif code == 0x54:
            d2 = text(20)
            fields = [q, tok(d2)]
            if q in quests and quests[q]['flags'] & 1:
                quests[q]['d2'] = d2
                posted.append([0x10000149] + record(q))
        elif code in (0x4d, 0x51, 0x53):
            x, y, plane, m = coord(), coord(), rnd.randrange(0, 4), rnd.randrange(0, 0x10000)
            fields = [q, bits(x), bits(y), plane, m]
            if q in quests:
                quests[q].update(x=x, y=y, plane=plane, map=m)
                if code == 0x4d:
                    quests[q]['flags'] |= 2
                    posted.append([0x1000014e] + record(q))
                elif code == 0x51:
                    if active == q:
                        posted.append([0x1000014b] + record(q))
                else:
                    active = q
                    posted.append([0x1000014d] + record(q))
        elif code == 0x52:
            fields = [q]
            remove(q, posted)
        elif code == 0x4a:
            q = rnd.randrange(0, 200)
            fields = [q]
            while len(done) <= q // 32:
                done.append(0)
            done[q // 32] |= 1 << (q % 32)
            remove(q, posted)
        elif code == 0x4b:
            n = rnd.randrange(0, 6)
            words = [rnd.choice([0, rnd.randrange(0, 1 << 32)]) for _ in range(n)]
            fields = [n] + words
            done = list(words)
            while done and done[-1] == 0:
                done.pop()
        else:
            a, b, c = [rnd.choice([0, 0, 1, 0xFFFFFFFF, rnd.randrange(0, 1 << 32)]) for _ in range(3)]
            fields = [a, b, c]
            if a or b or c:
                posted.append([0x1000014f, 0, 1, 1, 4, a, c, b])
            else:
                posted.append([0x1000014f, 0, 0, 0])
        out.append(' '.join(['m', str(code)] + [str(f) for f in fields]))
        for p in posted:
            out.append(' '.join(['u'] + [str(w) for w in p]))
        state = ['s', str(active), 'D', str(len(done))] + [str(w) for w in done] + ['Q', str(len(quests))]
        for k in sorted(quests):
            r = quests[k]
            state += [str(k), str(r['flags']), str(r['map']), str(bits(r['x'])), str(bits(r['y'])), str(r['plane']),
                      tok(r['t1']), tok(r['t2']), tok(r['t3']), str(r['value']), tok(r['d1']), tok(r['d2'])]
        out.append(' '.join(state))
    with open(path, 'w') as fh:
        fh.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main(sys.argv[1])
