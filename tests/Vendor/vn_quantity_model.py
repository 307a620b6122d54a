#!/usr/bin/env python3
"""An outside model of the vendor quantity control: its clamp, the value set
by typing, by the spinner and by its owner, and what the edit box shows.

Usage: vn_quantity_model.py SEED RUNS

Each run:
  R step maximum value          the creation record
  = text value                  what the edit shows and the value at creation
then one pair of lines per operation:
  O type DIGITS                 the edit's text erased key by key, DIGITS typed
  O up | O down                 a click on the spinner's upper or lower arrow
  O enter                       Enter in the edit (the focus leaves it)
  O max M | O step S | O set V  the owner's messages 72, 71 and 73
  = text value n1 n2 ...        the edit's text, the value, and the values the
                                owner was told (code 6), in order
The fixed cases of step 5 and maximum 23 come first.
"""
import random
import sys

M32 = 0xFFFFFFFF


class Quantity:
    def __init__(self, step, maximum, value):
        self.step, self.maximum, self.value = max(step, 1), maximum, 1
        self.text = ""
        self.told = []
        self.set(value, True, False)
        self.text = str(self.value)

    def clamp(self, v):
        if v > self.maximum:
            return self.maximum
        if v < self.step:
            return self.step
        return self.step * (v // self.step)

    def set(self, v, show, notify):
        r = self.clamp(v)
        if r == self.value:
            return
        self.value = r
        if show:
            self.text = str(r)
        if notify:
            self.told.append(r)

    def spin(self, direction):
        n = (self.value + direction * self.step) & M32
        if direction > 0 and n < self.value:
            n = self.maximum
        elif direction < 0 and n > self.value:
            n = self.step
        self.set(n, True, True)

    def changed(self):
        self.set(int(self.text) if self.text else 0, False, True)

    def op(self, words):
        self.told = []
        kind = words[0]
        if kind == "type":
            while self.text:
                self.text = self.text[:-1]
                self.changed()
            for c in words[1]:
                self.text += c
                self.changed()
        elif kind == "up":
            self.spin(1)
        elif kind == "down":
            self.spin(-1)
        elif kind == "enter":
            self.text = str(self.value)
        elif kind == "max":
            self.maximum = int(words[1])
            self.set(self.value, True, False)
        elif kind == "step":
            self.step = max(int(words[1]), 1)
        elif kind == "set":
            self.set(int(words[1]), True, False)
        return self.told


def run(out, step, maximum, value, ops):
    q = Quantity(step, maximum, value)
    out.append("R %d %d %d" % (step, maximum, value))
    out.append("= %s %d" % (q.text, q.value))
    for words in ops:
        told = q.op(words)
        out.append("O " + " ".join(words))
        out.append("= %s %d%s" % (q.text or "-", q.value, "".join(" %d" % t for t in told)))


def main():
    seed, runs = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = []
    fixed = [["type", "12"], ["enter"], ["type", "3"], ["enter"], ["type", "99"], ["enter"], ["up"], ["down"],
             ["down"], ["down"], ["down"], ["down"], ["down"], ["max", "7"], ["up"], ["up"], ["type", "5"], ["up"]]
    run(out, 5, 23, 1, fixed)
    for _ in range(runs):
        step = rng.choice([1, 1, 2, 3, 5, 10])
        maximum = rng.choice([1, 4, 10, 23, 250, rng.randrange(1, 1000)])
        ops = []
        for _ in range(rng.randrange(4, 12)):
            r = rng.random()
            if r < 0.35:
                ops.append(["type", str(rng.choice([0, 1, 3, 7, 12, 25, 99, 250, 1000, rng.randrange(0, 100000)]))])
            elif r < 0.55:
                ops.append([rng.choice(["up", "down"])])
            elif r < 0.65:
                ops.append(["enter"])
            elif r < 0.8:
                ops.append(["max", str(rng.choice([1, 2, 9, 23, 250, rng.randrange(1, 500)]))])
            elif r < 0.9:
                ops.append(["step", str(rng.choice([1, 2, 5, 7]))])
            else:
                ops.append(["set", str(rng.randrange(0, 600))])
        run(out, step, maximum, rng.randrange(0, 30), ops)
    print("\n".join(out))


if __name__ == "__main__":
    main()
