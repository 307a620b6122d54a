#!/usr/bin/env python3
"""A model of the avatar clock's timed triggers on python's heapq.

Usage: av_trigger_model.py SEED STEPS

Writes a random script of trigger operations, one per line, each followed
by what the model expects:
  C id delay action arg   create callback trigger `id` (delay: float32 bits
                          in hex); when it fires it does `action`:
                          0 nothing, 1 cancels itself, 2 creates trigger
                          `arg`... (delay bits arg), 3 cancels the lowest
                          live trigger
  X id                    cancel trigger id (live)
  N id                    fire trigger id now
  T elapsed               tick (float32 bits in hex)
  F id id ...             the ids fired by the line before, in order

The clock is a double; a fire time is float32(clock + delay); a trigger
fires on a tick when its fire time is not later than the clock; triggers due
together fire by fire time, then by creation order. A trigger created while
others fire joins the same walk when it is already due.
"""
import heapq
import random
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


class Model:
    def __init__(self):
        self.clock = 0.0
        self.heap = []
        self.serial = 0
        self.live = {}  # id -> (action, arg)
        self.next_id = 0
        self.fired = []

    def create(self, delay, action, arg):
        tid = self.next_id
        self.next_id += 1
        fire = f32(self.clock + delay)
        heapq.heappush(self.heap, (fire, self.serial, tid))
        self.serial += 1
        self.live[tid] = (action, arg)
        return tid

    def fire(self, tid):
        action, arg = self.live.pop(tid)
        self.fired.append(tid)
        if action == 2:
            self.create(arg, 0, 0)
        elif action == 3 and self.live:
            del self.live[min(self.live)]
        # action 1 (cancel itself) changes nothing more: it is firing.

    def tick(self, elapsed):
        self.clock += elapsed
        while self.heap and self.heap[0][0] <= self.clock:
            _, _, tid = heapq.heappop(self.heap)
            if tid in self.live:
                self.fire(tid)
        # Cancelled entries may stay in the heap: they are skipped.


def main(argv):
    seed, steps = int(argv[1]), int(argv[2])
    rng = random.Random(seed)
    m = Model()
    delays = [0.0, 0.0, f32(0.1), f32(0.25), 0.5, 1.0, f32(1.7), 3.0]
    ticks = [0.0, f32(0.016), f32(0.05), f32(0.1), 0.25, 0.5, 1.0]
    out = []
    for _ in range(steps):
        r = rng.random()
        if r < 0.45 or not m.live:
            delay = rng.choice(delays)
            action = rng.choice([0, 0, 0, 1, 2, 3])
            arg = rng.choice(delays) if action == 2 else 0.0
            tid = m.create(delay, action, arg)
            out.append("C %d %08x %d %08x" % (tid, bits(delay), action, bits(arg)))
            continue
        if r < 0.55:
            tid = rng.choice(sorted(m.live))
            del m.live[tid]
            out.append("X %d" % tid)
            continue
        m.fired = []
        if r < 0.62:
            tid = rng.choice(sorted(m.live))
            out.append("N %d" % tid)
            m.fire(tid)
        else:
            elapsed = rng.choice(ticks)
            out.append("T %08x" % bits(elapsed))
            m.tick(elapsed)
        out.append("F" + "".join(" %d" % t for t in m.fired))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
