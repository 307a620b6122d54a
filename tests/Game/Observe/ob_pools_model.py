# The auto-observe rotation, written apart from the code: random scripts of
# list changes, collapses and picks over a fixed stream of draws. Output:
# the line "draws r1 r2 ...", then one line per step:
#   "full | collapsed ids | expanded ids", "short | collapsed ids",
#   "pick | game cursor" (game 0 when none was picked).
import random

rng = random.Random(20270101)
draws = [rng.getrandbits(32) for _ in range(20000)]
at = [0]


def draw():
    v = draws[at[0] % len(draws)]
    at[0] += 1
    return v


def shuffle(a):
    n = len(a)
    for i in range(n - 1, -1, -1):
        k = draw() % n
        a[i], a[k] = a[k], a[i]


class Pools:
    def __init__(self):
        self.candidates, self.picked, self.collapsed = [], [], []
        self.cursor, self.last = 0, 0

    def refresh(self, collapsed, expanded, full):
        self.collapsed = sorted(collapsed)
        if not full:
            return
        keep = set(expanded)
        i = 0
        while i < len(self.candidates):
            if self.candidates[i] in keep:
                i += 1
            else:
                self.candidates[i] = self.candidates[-1]
                self.candidates.pop()
        i = 0
        while i < len(self.picked):
            if self.picked[i] in keep:
                i += 1
            else:
                del self.picked[i]
                if i < self.cursor:
                    self.cursor -= 1
        for g in expanded:
            if g not in self.candidates and g not in self.picked:
                self.candidates.append(g)
        shuffle(self.candidates)

    def pick(self):
        for i, g in enumerate(self.candidates):
            if g not in self.collapsed:
                self.candidates[i] = self.candidates[-1]
                self.candidates.pop()
                self.picked.append(g)
                self.last = g
                return g
        if not self.picked:
            return 0
        n = len(self.picked)
        wrap = n > 1 and self.cursor < n - 1
        while True:
            if self.cursor > 0:
                self.cursor -= 1
            elif wrap:
                wrap = False
                self.cursor = n - 1
                shuffle(self.picked)
            else:
                return 0
            g = self.picked[self.cursor]
            if g != self.last and g not in self.collapsed:
                self.last = g
                return g


def main():
    print("draws " + " ".join(str(d) for d in draws))
    for script in range(60):
        p = Pools()
        print("reset")
        games = set()
        collapsed = set()
        for _ in range(rng.randint(5, 40)):
            r = rng.random()
            if r < 0.3:
                for _ in range(rng.randint(0, 3)):
                    games.add(rng.randint(1, 30))
                for _ in range(rng.randint(0, 2)):
                    games.discard(rng.randint(1, 30))
                collapsed &= games
                exp = [g for g in sorted(games, key=lambda g: (g * 7919) % 31) if g not in collapsed]
                p.refresh(sorted(collapsed), exp, True)
                print("full | " + " ".join(map(str, sorted(collapsed))) + " | " + " ".join(map(str, exp)))
            elif r < 0.45 and games:
                g = rng.choice(sorted(games))
                collapsed ^= {g}
                p.refresh(sorted(collapsed), [], False)
                print("short | " + " ".join(map(str, sorted(collapsed))))
            else:
                g = p.pick()
                print("pick | %d %d" % (g, p.cursor))


main()
