#!/usr/bin/env python3
"""The gold edit's rules as the Part states them, over random sequences of
spin steps (1 and 1,000 gold, up and down), texts typed into the two fields
and money changes that move the maximum. One line a case start
'case value max min' (the range as created, no notification), then one a
step 'op ARGS | value max codes' with the notifications it sent
('6:v', '7:max', '8', comma-separated, '-' for none) and the numbers the
fields were rewritten with ('p:n', 'g:n', '-' for none)."""
import random

M32 = 0xFFFFFFFF
rng = random.Random(1739)


class Edit:
    def __init__(self, value, mx, mn):
        self.max, self.min = mx, mn
        self.value = self.clamp(value)
        self.codes, self.writes = [], []
        self.shown = {"p": self.value // 1000, "g": self.value % 1000}

    def clamp(self, v):
        v = min(v, self.max)
        return self.min if v < self.min else v

    def refresh(self, rewrite):
        plat, gold = self.value // 1000, self.value % 1000
        if rewrite or plat != self.shown["p"]:
            self.shown["p"] = plat
            self.writes.append("p:%d" % plat)
        if rewrite or gold != self.shown["g"]:
            self.shown["g"] = gold
            self.writes.append("g:%d" % gold)

    def set(self, v, rewrite, notify):
        old = self.value
        self.value = self.clamp(v)
        self.refresh(rewrite)
        if notify and self.value != old:
            self.codes.append("6:%d" % self.value)

    def step(self, d):
        r = (self.value + d) & M32
        if d > 0:
            self.set(self.max if r < self.value else r, 0, 1)
        elif r <= self.value:
            self.set(r, 0, 1)

    def typed(self, field, text):
        n = int(text) if text.isdigit() else 0
        v = self.value % 1000 + n * 1000 if field == "p" else n + self.value // 1000 * 1000
        if v <= M32 and v == self.clamp(v):
            self.set(v, 0, 1)
        else:
            self.set(self.value, 1, 1)

    def new_max(self, mx):
        if mx == self.max:
            return
        self.max = mx
        self.set(self.value, 0, 1)
        self.codes.append("7:%d" % self.max)
        if self.max < self.min:
            self.codes.append("8")


def amount():
    return rng.choice([0, 1, 999, 1000, 12345, 99500, 100000, 1000000, M32 - 500, M32,
                       rng.randrange(200000), rng.randrange(1 << 32)])


for case in range(300):
    e = Edit(amount(), amount(), rng.choice([0, 0, 1, 5000, amount()]))
    # the created range with its fields shown
    print("case", e.value, e.max, e.min)
    for _ in range(rng.randrange(1, 12)):
        e.codes, e.writes = [], []
        kind = rng.randrange(4)
        if kind == 0:
            d = rng.choice([1, -1, 1000, -1000])
            e.step(d)
            op = "step %d" % d
        elif kind == 1:
            field = rng.choice("pg")
            text = rng.choice(["", "0", "20", "999", "1000", "9999", "99999", str(rng.randrange(100000))])
            if field == "g":
                text = text[:4]
            e.typed(field, text)
            op = "type %s %s" % (field, text if text else "~")
        else:
            mx = amount()
            e.new_max(mx)
            op = "max %d" % mx
        print(op, "|", e.value, e.max, ",".join(e.codes) or "-", ",".join(e.writes) or "-")
