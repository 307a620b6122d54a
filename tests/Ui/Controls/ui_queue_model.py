#!/usr/bin/env python3
"""The frame queues' registry and picking rule, written from their statement
alone, over random runs of operations.

Prints one run per block: "run N", then per operation one line
"op ARGS | shown C P | broadcasts B..." where shown names the container
index and panel id shown after the operation ("- -" for none) and the
broadcasts are the values of the shown message sent during it, in order.
Operations:
  reg C PRIO EMPTY  create queue container C (EMPTY 1: it goes with its last panel)
  add C P           message 75: add panel P to container C
  deq C P H         the panel tells code 6 (H 1) or 7 (H 0)
  hide C P          the panel tells code 8
  enq C P           the panel tells code 9
  close C P         message 74 (panels answer the close query with its preset 1)
  kill C P          the panel is destroyed
"""
import random

NOT_QUEUED = 0xFFFFFFFF


class Panel:
    def __init__(self, cont, pid):
        self.cont, self.pid = cont, pid
        self.number = NOT_QUEUED
        self.visible = True


class Container:
    def __init__(self, idx, prio, empty):
        self.idx, self.prio, self.empty = idx, prio, empty
        self.key = (~prio) & 0xFFFFFFFF
        self.children = []  # child order
        self.alive = True


class World:
    def __init__(self):
        self.registry = []
        self.shown = None
        self.counter = 0
        self.log = []

    def next_number(self):
        self.counter = 0 if self.counter >= 0xFFFFFFFE else self.counter + 1
        return self.counter

    def register(self, c):
        if not self.registry:
            self.counter = 0
        i = 0
        while i < len(self.registry) and self.registry[i].key < c.key:
            i += 1
        self.registry.insert(i, c)

    def show(self, p):
        self.shown = p
        p.visible = True
        self.log.append(1)

    def pick(self):
        best = None
        for i, c in enumerate(self.registry):
            if best is not None and c.key != self.registry[i - 1].key:
                break
            cand = next((p for p in c.children if p.number != NOT_QUEUED), None)
            if cand is not None and (best is None or cand.number < best.number):
                best = cand
        if best is not None:
            self.show(best)

    def to_end(self, p):
        p.cont.children.remove(p)
        p.cont.children.append(p)

    def enqueue(self, p):
        if p is self.shown or p.number != NOT_QUEUED:
            return
        p.number = self.next_number()
        self.to_end(p)
        if self.shown is None:
            self.pick()

    def dequeue(self, p, hide, dying=False):
        p.number = NOT_QUEUED
        if not dying:
            self.to_end(p)
            if hide:
                p.visible = False
        if hide:
            self.log.append(0)
        if p is self.shown:
            self.shown = None
            self.pick()

    def add(self, c, pid):
        p = Panel(c, pid)
        c.children.append(p)
        p.visible = False
        p.number = self.next_number()
        if self.shown is None:
            self.show(p)
        return p

    def kill(self, p):
        c = p.cont
        self.dequeue(p, True, dying=True)
        c.children.remove(p)
        if c.empty and not c.children:
            c.alive = False
            self.registry.remove(c)

    def close(self, p):
        if not p.visible:
            self.kill(p)
        elif p.number != NOT_QUEUED:
            self.dequeue(p, True)


def run(rng, world_id):
    w = World()
    conts = []
    lines = []
    next_pid = 1
    for _ in range(rng.randint(20, 90)):
        alive = [c for c in conts if c.alive]
        panels = [p for c in alive for p in c.children]
        r = rng.random()
        if not alive or (r < 0.12 and len(conts) < 6):
            c = Container(len(conts), rng.choice([0, 0, 1, 2, 5, 5]), rng.randint(0, 1))
            conts.append(c)
            w.register(c)
            op = "reg %d %d %d" % (c.idx, c.prio, c.empty)
        elif not panels or r < 0.45:
            c = rng.choice(alive)
            w.add(c, next_pid)
            op = "add %d %d" % (c.idx, next_pid)
            next_pid += 1
        else:
            p = rng.choice(panels)
            kind = rng.choice(["deq", "deq", "hide", "enq", "enq", "close", "close", "kill"])
            if kind == "deq":
                h = rng.randint(0, 1)
                w.dequeue(p, h == 1)
                op = "deq %d %d %d" % (p.cont.idx, p.pid, h)
            elif kind == "hide":
                p.visible = False
                w.log.append(0)
                op = "hide %d %d" % (p.cont.idx, p.pid)
            elif kind == "enq":
                w.enqueue(p)
                op = "enq %d %d" % (p.cont.idx, p.pid)
            elif kind == "close":
                op = "close %d %d" % (p.cont.idx, p.pid)
                w.close(p)
            else:
                op = "kill %d %d" % (p.cont.idx, p.pid)
                w.kill(p)
        shown = "%d %d" % (w.shown.cont.idx, w.shown.pid) if w.shown else "- -"
        lines.append("%s | shown %s | broadcasts %s" % (op, shown, " ".join(map(str, w.log))))
        w.log = []
    print("run %d" % world_id)
    for l in lines:
        print(l)


def main():
    rng = random.Random(151)
    for i in range(60):
        run(rng, i)


if __name__ == "__main__":
    main()
