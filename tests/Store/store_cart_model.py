#!/usr/bin/env python3
"""An outside model of the store cart's purchase rules: what may be added,
how many units the account may still buy (counting the cart and not), which
products are offered, and what a removal takes with it.

Prints random accounts and carts with the model's answers for every catalog
entry. Usage: store_cart_model.py SEED ACCOUNTS

Lines:
  K m0 .. m99                 the catalog's maximum quantities from here on
  A L V H options state n (list count)*n
  O op e                      op '+' adds one unit of e, '-' removes e
  C featured (e q)*           the cart after the operations: lines in order
  E (reason allowC allowN offered0 offered1)*100
"""
import random
import sys

CAMPAIGNS = [14, 7, 8, 9, 10, 11, 12, 31, 32, 33, 34, 35, 36]
GROUPS = {
    2: [31, 32, 33, 34, 35, 36, 63, 18, 64, 67],
    4: [7, 8, 9, 10, 11, 12, 63, 65, 67],
    8: [14, 63, 66, 67],
    16: [17, 18, 64, 65, 66, 67],
}
DEPENDENTS = [87, 88, 89, 84, 80, 85, 81, 82, 86, 83, 74, 75, 76, 77, 78, 79, 73, 71, 72, 70, 68, 69, 61, 58, 59,
              60, 62, 19, 56, 17, 49, 50, 51, 52, 53, 55, 57]


def rules():
    rows = [(1, 0, 0, 0, 0, p) for p in range(6)]
    rows += [(2, 0, 0, 0, 0, p) for p in range(7, 13)]
    rows += [(4, 0, 0, 0, 0, 14), (0, 0, 0, 0, 1, 19), (0, 0, 0, 0, 15, 27), (0, 0, 0, 0, 17, 28),
             (0, 0, 0, 0, 18, 29), (1, 0, 0, 0, 0, 6), (2, 0, 0, 0, 0, 13), (4, 0, 0, 0, 0, 15)]
    rows += [(1, 0, 0x3f80, 0, 0, p) for p in range(31, 37)]
    rows += [(0, 0, 0x3f80, 0, 0, p) for p in range(37, 43)]
    rows += [(1, 0, 0x3f80, 0, 0, p) for p in range(43, 49)]
    rows += [(0, 0, 0x20000, 0, 0, 17), (1, 0, 0x20000, 0, 0, 18), (0, 0, 0x10000, 0, 0, 16)]
    rows += [(0, 0, 0, 0, l, p) for l, p in [(28, 49), (29, 50), (30, 51), (31, 52), (32, 53), (88, 54), (33, 55)]]
    rows += [(0, 0, 0, 2, 0, 56)]
    rows += [(0, 0, 0, 0, l, p) for l, p in [(87, 57), (91, 58), (92, 59), (89, 60), (90, 61), (93, 62)]]
    rows += [(7, 0, 0, 0, 0, 63), (1, 0, 0x20000, 0, 0, 64), (2, 0, 0x20000, 0, 0, 65), (4, 0, 0x20000, 0, 0, 66),
             (7, 0, 0x20000, 0, 0, 67)]
    pairs = [(98, 68), (99, 69), (101, 70), (102, 71), (103, 72), (104, 73), (105, 74), (106, 75), (107, 76),
             (108, 77), (109, 78), (110, 79), (112, 80), (114, 81), (115, 82), (117, 83), (118, 87), (119, 88),
             (120, 89), (121, 90), (122, 91), (123, 92), (124, 93), (125, 94), (126, 95), (129, 96), (130, 97),
             (131, 98), (132, 99)]
    rows += [(0, 0, 0, 0, l, p) for l, p in pairs]
    assert len(rows) == 89
    table = {}
    for r in rows:
        assert r[5] not in table
        table[r[5]] = r
    return table


RULES = rules()
LISTS = sorted({r[4] for r in RULES.values() if r[4]} | {15, 17, 18, 29, 30, 31, 32, 98, 99, 101, 102, 103, 104,
                                                          105, 106, 107, 108, 109, 110, 112, 114, 115, 118, 119,
                                                          120, 121, 122, 123, 124, 125, 126, 129, 130, 131, 132})


class Cart:
    def __init__(self, maxima, L, V, H, owned, options, state):
        self.lines = []  # [entry, quantity]
        self.featured = 100
        self.maxima = maxima
        self.L, self.V, self.H = L, V, H
        self.C = L & 0x3f
        self.E = self.C & 7
        self.owned = owned
        self.options = options
        self.state = state

    def own(self, l):
        return self.owned.get(l, 0) if l else 0

    def find(self, e):
        for i, line in enumerate(self.lines):
            if line[0] == e:
                return i
        return -1

    def holds(self, e):
        return self.find(e) >= 0

    def qty(self, e):
        i = self.find(e)
        return self.lines[i][1] if i >= 0 else 0

    def has(self, mask):
        return any(mask & bit and any(self.holds(e) for e in entries) for bit, entries in GROUPS.items())

    def first_campaign(self):
        for e in CAMPAIGNS:
            if self.holds(e):
                return e
        return 100

    def add(self, e):
        i = self.find(e)
        if i >= 0:
            self.lines[i][1] += 1
            return
        self.lines.append([e, 1])
        if e in CAMPAIGNS:
            self.featured = e if self.featured == 100 else self.first_campaign()

    def remove(self, e):
        i = self.find(e)
        assert i >= 0
        last = self.lines.pop()
        if i < len(self.lines):
            self.lines[i] = last
        if self.featured == e:
            self.featured = self.first_campaign()
        for d in DEPENDENTS:
            if self.holds(d) and self.can_add(d) in (2, 3, 4):
                self.remove(d)

    def can_add(self, e):
        if sum(q for _, q in self.lines) > 127:
            return 5
        if self.allowance(e, True) != 0:
            return 0
        C, E, L, H = self.C, self.E, self.L, self.H
        if e in (17, 56):
            return 2 if E == 0 and not self.has(14) else 1
        if e == 19 or 58 <= e <= 62 or 68 <= e <= 83 or e == 87 or 90 <= e <= 99:
            return 1 if C != 0 or self.has(30) else 2
        if 37 <= e <= 42:
            return 1 if L & 1 else 3
        if e == 57:
            return 1 if E != 0 or self.has(30) else 2
        need = None
        if e in (49, 55):
            if C != 0:
                return 1
            need = 30
        elif e in (50, 51, 52):
            bit, group = {50: (8, 2), 51: (16, 4), 52: (32, 8)}[e]
            if L & bit:
                return 1
            need = group
        elif e == 53:
            if H & 1:
                return 1
            need = 16
        else:
            return 1
        return 1 if self.has(need) or self.holds(54) else 4

    def allowance(self, e, counting):
        r = self.qty(e) if counting else 0
        mx = self.maxima[e]
        p = e
        row = RULES.get(p)
        if row is None:
            return 0
        cb, extra, lo, hi, lid, _ = row
        C, E, L, V, H = self.C, self.E, self.L, self.V, self.H

        def left(m, x):
            return max(m - x, 0)

        if p in (63, 67):
            n = (1 if C & 1 else 0) + (1 if L & 2 else 0) + (1 if E & 4 else 0)
            return 0 if n > 1 or self.has(2 | 4 | 8) else left(mx, r)
        if (cb & 1 and self.has(2)) or (cb & 2 and self.has(4)) or (cb & 4 and self.has(8)):
            return 0
        if cb & C:
            return 0
        if p == 57:
            if C == 0 or self.has(30) or self.own(lid) != 0:
                return 0
            return left(mx, r)
        if p in (64, 65, 66):
            g = {64: 2, 65: 4, 66: 8}[p]
            if self.holds(17) or self.has(g) or self.own(lid) != 0:
                return 0
            return left(mx, r)
        if 31 <= p <= 36:
            return left(mx, r)
        if (V & 0x33f80 & lo) or (H & 3 & hi):
            return 0
        if lo & 0x20000:
            if cb & 1:
                if (self.holds(17) or self.has(2)) and p != 64:
                    return 0
            elif cb & 2:
                if (self.holds(17) or self.has(4)) and p != 65:
                    return 0
            elif cb & 4:
                if (self.holds(17) or self.has(8)) and p != 66:
                    return 0
            else:
                if any(self.holds(x) for x in (18, 64, 65, 66, 67)):
                    return 0
                if E == 0 and not self.has(14):
                    return 0
        elif hi & 2:
            if E == 0 and not self.has(14):
                return 0
        if not lo & 0x3f80:
            return self.owned_rule(lid, mx, r)
        if cb == 0 and extra == 0:
            return left(mx, r) if L & 1 else 0
        return 0 if self.holds(18) else left(mx, r)

    def owned_rule(self, lid, mx, r):
        l = self.own(lid)
        o = self.own
        held = self.holds
        q = self.qty
        no_campaign = self.C == 0 and not self.has(30)

        def m(flag, rr):
            return 1 if flag and rr == 0 else 0

        if lid == 1:
            if no_campaign:
                return 0
            n = bin(self.E).count("1") - (0 if self.V & 0x20000 else 1)
            n = max(n, 0)
            u = max(l - 2 * n, 0)
            return mx - u if r + u < mx else 0
        if lid in (15, 17, 18):
            return m(l == 0, r)
        if lid in (27, 88):
            if (o(15) or o(29)) and (o(17) or o(30)) and (o(18) or o(31)) and o(32):
                return 0
            if l:
                return 0
            return m(True, r)
        if lid in (28, 33):
            if lid == 28 and (o(15) or o(17) or o(18)):
                return 0
            if self.C == 0 and not self.has(30) and not held(54):
                return 0
            if l:
                return 0
            return m(True, r)
        if lid == 29:
            if o(15):
                return 0
            if (not self.L & 8 and not self.has(2) and not held(54)) or l:
                return 0
            return m(True, r)
        if lid == 30:
            if o(17):
                return 0
            if not self.L & 16 and not self.has(4) and not held(54):
                return 0
            return 0 if l else m(True, r)
        if lid == 31:
            if o(18):
                return 0
            if not self.L & 32 and not self.has(8) and not held(54):
                return 0
            return 0 if l else m(True, r)
        if lid == 32:
            if not self.H & 1 and not self.has(16) and not held(54):
                return 0
            return 0 if l else m(True, r)
        if 89 <= lid <= 93:
            if no_campaign:
                return 0
            return mx - l if r + l < mx else 0
        # {list: (refusing owned list, refusing entry held, r' entry, m list, answer-1 owned, answer-1 held)}
        single = {
            98: (132, 99, 70, 101, None), 99: (132, 99, 70, 101, None), 101: (132, 99, 68, 98, (99, 69)),
            102: (None, None, 73, 104, None), 103: (None, None, 73, 104, None), 104: (102, 71, 72, 103, None),
            105: (None, None, 76, 107, None), 106: (None, None, 76, 107, None), 107: (105, 74, 75, 106, None),
            108: (132, 99, 79, 110, None), 109: (132, 99, 79, 110, None), 110: (132, 99, 78, 109, (108, 77)),
            112: (None, None, 83, 117, None), 114: (None, None, 83, 117, None), 115: (None, None, 83, 117, None),
            121: (None, None, 92, 123, None), 122: (None, None, 92, 123, None), 123: (122, 91, 90, 121, None),
            124: (None, None, 95, 126, None), 125: (None, None, 95, 126, None), 126: (124, 93, 94, 125, None),
            129: (132, 99, 98, 131, None), 130: (132, 99, 98, 131, None), 131: (132, 99, 97, 130, (129, 96)),
        }
        if lid in single:
            if l or r or no_campaign:
                return 0
            block_owned, block_held, other, mlist, one = single[lid]
            if block_owned is not None and (o(block_owned) or held(block_held)):
                return 0
            if one is not None and not o(one[0]) and not held(one[1]):
                return 1
            return m(o(mlist) == 0, q(other))
        if lid == 117:
            if l or r or no_campaign:
                return 0
            k = sum(1 for a, b in ((112, 80), (114, 81), (115, 82)) if o(a) or held(b))
            return 1 if k < 2 else 0
        if lid in (118, 119):
            if no_campaign or o(120) or held(89):
                return 0
            t = o(118) + q(87) + 3 * (q(88) + o(119))
            if lid == 118:
                return max(mx - t, 0) if t < 9 else 0
            return 2 if t < 3 else 1 if t < 6 else 0
        if lid == 120:
            if no_campaign or o(118) or o(119) or held(87) or held(88):
                return 0
            return m(o(120) == 0, q(89))
        if lid == 132:
            if l or r or no_campaign:
                return 0
            if any(held(x) for x in (68, 69, 77, 78)):
                return 0
            k = sum(1 for x in (98, 99, 108, 109, 129, 130) if o(x)) + sum(2 for x in (101, 110, 131) if o(x))
            return 1 if not any(held(x) for x in (70, 79, 96, 97, 98)) and k < 6 else 0
        return max(mx - r, 0)

    def is_offered(self, e, f):
        O = self.options
        if e in CAMPAIGNS:
            if O & 16:
                return 1
            if O & 4:
                if f == 0:
                    return 1
                if self.state == 2:
                    return 1 if e == self.featured or self.featured == 100 else 0
                if e != self.featured:
                    for c in CAMPAIGNS:
                        if c != self.featured and self.holds(c):
                            return 1 if c == e else 0
                    return 1 if self.featured != 100 else 0
            return 0
        if e in (17, 63):
            return 1 if O & 16 else 0
        if 49 <= e <= 53 or e == 87:
            return 1 if O & 2048 else 0
        if e == 61:
            return 1 if O & 8 or O & 8192 else 0
        if e == 19:
            return 1 if O & 8192 else 0
        if e in (70, 79, 98):
            return 1 if O & 4096 else 0
        return 0


def product_code(i):
    table = {}
    for p in range(6):
        table[p] = 1
    table.update({6: 15, 13: 16, 14: 13, 15: 17, 16: 23, 17: 21, 18: 32, 29: 14, 30: 22, 56: 33, 57: 35, 58: 38,
                  59: 39, 60: 36, 61: 37, 62: 41, 63: 40, 71: 50, 72: 49, 80: 59, 81: 61, 82: 62, 83: 64, 84: 58,
                  85: 60, 86: 63, 96: 75, 97: 74, 98: 76, 99: 77})
    for p in range(7, 13):
        table[p] = 2
    for k, p in enumerate(range(19, 29)):
        table[p] = 3 + k
    for p in range(31, 37):
        table[p] = 18
    for p in range(37, 43):
        table[p] = 19
    for p in range(43, 49):
        table[p] = 20
    for k, p in enumerate(range(49, 56)):
        table[p] = 24 + k
    for k, p in enumerate(range(64, 71)):
        table[p] = 42 + k
    for k, p in enumerate(range(73, 80)):
        table[p] = 51 + k
    for k, p in enumerate(range(87, 96)):
        table[p] = 65 + k
    return table.get(i, 31)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "codes":
        print(" ".join(str(product_code(i)) for i in range(151)))
        return
    seed, accounts = int(sys.argv[1]), int(sys.argv[2])
    rnd = random.Random(seed)
    maxima = None
    lines = []
    for n in range(accounts):
        if n % 250 == 0:
            maxima = [rnd.choice([0, 1, 1, 2, 3, 5, 10]) for _ in range(100)]
            lines.append("K " + " ".join(map(str, maxima)))
        L = rnd.getrandbits(6) | (rnd.getrandbits(32) & rnd.getrandbits(32) & ~0x3f)
        if rnd.random() < 0.3:
            L &= ~0x3f
        V = rnd.getrandbits(32) & rnd.getrandbits(32) & rnd.getrandbits(32)
        H = rnd.getrandbits(2) if rnd.random() < 0.5 else 0
        owned = {}
        for lid in LISTS:
            if rnd.random() < 0.2:
                owned[lid] = rnd.choice([1, 1, 2, 3, 5])
        options = 0
        for bit in (2, 4, 8, 16, 2048, 4096, 8192):
            if rnd.random() < 0.5:
                options |= bit
        state = rnd.choice([0, 1, 2])
        cart = Cart(maxima, L, V, H, owned, options, state)
        lines.append("A %d %d %d %d %d %d" % (L, V, H, options, state, len(owned)) +
                     "".join(" %d %d" % kv for kv in sorted(owned.items())))
        for _ in range(rnd.randrange(0, 24)):
            roll = rnd.random()
            if roll < 0.15 and cart.lines:
                e = rnd.choice(cart.lines)[0]
                cart.remove(e)
                lines.append("O - %d" % e)
                continue
            e = rnd.randrange(100)
            if roll < 0.35 or cart.can_add(e) == 0:
                cart.add(e)
                lines.append("O + %d" % e)
        lines.append("C %d" % cart.featured + "".join(" %d %d" % (e, q) for e, q in cart.lines))
        answers = []
        for e in range(100):
            answers += [cart.can_add(e), cart.allowance(e, True), cart.allowance(e, False), cart.is_offered(e, 0),
                        cart.is_offered(e, 1)]
        lines.append("E " + " ".join(map(str, answers)))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
