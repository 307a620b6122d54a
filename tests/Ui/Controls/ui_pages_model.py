#!/usr/bin/env python3
"""Page navigation of the multi-page windows, written from its description.

A state has count pages, a current page (-1 before one) and per page a next
and a previous link (-1 none; a next link may hold a marker at or above
count). Valid: 0 <= page < count. Forward: the next page learns the way back
(its previous link := current), then becomes current. Back: current := the
previous link, no link changes. Replace(page): nothing when page is current
(answer 0); else p := previous link of the current page; when p is valid its
next link := page; previous link of page := p; current := page (answer 1).

Prints runs of operations that keep the preconditions, one a line:
  "new count start"             a state (start -1: no start page)
  "op args | answer current next0 prev0 next1 prev1 ..."
with op one of: c page (SetCurrent), n value (SetNext), sn page value,
sp page value, f (Forward), b (Back), r page (ReplaceCurrent), z (ResetLinks).
"""
import random

RUNS = 200
STEPS = 60


class State:
    def __init__(self, count, start):
        self.count = count
        self.current = -1
        self.next = [-1] * count
        self.prev = [-1] * count
        if start >= 0:
            self.current = start

    def valid(self, page):
        return 0 <= page < self.count

    def dump(self):
        links = []
        for i in range(self.count):
            links += [self.next[i], self.prev[i]]
        return " ".join(str(v) for v in [self.current] + links)


def link_value(rng, s, page):
    """A value other than page: -1, another page or a marker."""
    while True:
        v = rng.randint(-1, s.count + 1)
        if v != page:
            return v


def main():
    rng = random.Random(0x5A6E)
    out = []
    for _ in range(RUNS):
        count = rng.randint(1, 12)
        start = rng.choice([-1, rng.randrange(count)])
        s = State(count, start)
        out.append("new %d %d" % (count, start))
        for _ in range(STEPS):
            choices = ["c", "sn", "sp", "z"]
            if s.current >= 0:
                choices += ["n", "r"]
                if s.valid(s.next[s.current]):
                    choices += ["f", "f"]
                if s.valid(s.prev[s.current]):
                    choices += ["b"]
            op = rng.choice(choices)
            answer = 0
            if op == "c":
                page = rng.randrange(count)
                args = [page]
                s.current = page
            elif op == "n":
                value = link_value(rng, s, s.current)
                args = [value]
                s.next[s.current] = value
            elif op in ("sn", "sp"):
                page = rng.randrange(count)
                value = link_value(rng, s, page)
                args = [page, value]
                (s.next if op == "sn" else s.prev)[page] = value
            elif op == "f":
                args = []
                n = s.next[s.current]
                s.prev[n] = s.current
                s.current = n
                answer = s.current
            elif op == "b":
                args = []
                s.current = s.prev[s.current]
                answer = s.current
            elif op == "r":
                p = s.prev[s.current]
                pages = [q for q in range(count) if q != p]
                if not pages:
                    continue
                page = rng.choice(pages)
                args = [page]
                if page == s.current:
                    answer = 0
                else:
                    if s.valid(p):
                        s.next[p] = page
                    s.prev[page] = p
                    s.current = page
                    answer = 1
            else:
                args = []
                s.next = [-1] * count
                s.prev = [-1] * count
            out.append(" ".join([op] + [str(a) for a in args]) + " | %d %s" % (answer, s.dump()))
    print("\n".join(out))


if __name__ == "__main__":
    main()
