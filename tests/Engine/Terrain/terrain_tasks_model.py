"""A model of the terrain task queue: five FIFO queues, the current kind and
the lowest priority with their recompute and advance, driven by random
operations.

usage: terrain_tasks_model.py OUT SEED COUNT
Writes records (name length u8, name, byte count u32, bytes) to OUT:
"ops": COUNT x 5 u32 (operation, kind, priority, cx, cy), operation 0 add,
1 add decimate, 2 pop, 3 cancel, 4 lowest, 5 scheduler step (lowest, then
pop the current kind when one is current);
"expected": COUNT x 14 u32 after each operation: current kind, lowest,
total, the five queue counts, the five head priorities, the operation's
result (lowest for 4 and 5, the new total for 1, else 0).
"""
import random
import struct
import sys

NONE = 5


class Queue:
    def __init__(self):
        self.q = [[] for _ in range(5)]  # (priority, cx, cy)
        self.current = NONE
        self.lowest = 0

    def total(self):
        return sum(len(q) for q in self.q)

    def head(self, k):
        return self.q[k][0][0] if self.q[k] else 0

    def recompute(self):
        if self.total() == 0:
            self.lowest = 0
            self.current = NONE  # nothing left to run
            return
        best = min((self.head(k), k) for k in range(5) if self.q[k])
        self.lowest, self.current = best

    def advance(self):
        assert self.current < 5
        for k in range(self.current + 1, 5):
            if self.q[k] and self.head(k) == self.lowest:
                self.current = k
                return
        self.recompute()

    def left_lowest(self, k):
        return not self.q[k] or self.head(k) != self.lowest

    def add(self, k, p, cx, cy):
        self.q[k].append((p, cx, cy))

    def pop(self, k):
        if not self.q[k]:
            return
        self.q[k].pop(0)
        if self.current != NONE and self.left_lowest(k):
            self.advance()

    def cancel(self, k, cx, cy):
        self.q[k] = [t for t in self.q[k] if (t[1], t[2]) != (cx, cy)]
        if k == self.current and self.left_lowest(k):
            self.advance()

    def get_lowest(self):
        if self.total() == 0:
            return 0
        if self.current == NONE:
            self.recompute()
        return self.lowest


def main():
    out, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    m = Queue()
    ops, expected = [], []
    generation = 0
    for _ in range(count):
        if rng.random() < 0.1:
            generation += 1
        # mostly the current stamp, sometimes an older or newer one
        p = max(0, generation + rng.choice([0, 0, 0, -1, 1, 2]))
        cx, cy = rng.randrange(3), rng.randrange(2)
        op = rng.choices(range(6), weights=[30, 5, 10, 8, 7, 40])[0]
        kind = rng.choice([0, 1, 3, 4]) if op in (0, 3) else rng.randrange(5)
        result = 0
        if op == 0:
            m.add(kind, p, cx, cy)
        elif op == 1:
            kind = 2
            m.add(2, p, 0, 0)
            result = m.total()
        elif op == 2:
            m.pop(kind)
        elif op == 3:
            m.cancel(kind, cx, cy)
        else:
            result = m.get_lowest()
            if op == 5 and m.current != NONE:
                m.pop(m.current)
        if m.total() == 0:
            generation = 0
        ops += [op, kind, p, cx, cy]
        expected += [m.current, m.lowest, m.total()] + [len(q) for q in m.q] + [m.head(k) for k in range(5)] + [result]
    records = {"ops": struct.pack("<%dI" % len(ops), *ops),
               "expected": struct.pack("<%dI" % len(expected), *expected)}
    with open(out, "wb") as f:
        for name, data in records.items():
            f.write(struct.pack("<B", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


if __name__ == "__main__":
    main()
