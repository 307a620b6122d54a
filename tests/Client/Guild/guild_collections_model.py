#!/usr/bin/env python3
"""The guild client's alliance, invitations and member roster, by brute force.

Writes random scripts for the three collections. Every operation line is
followed by a "ui" line listing the UI messages it posts in order, and
every few steps by a "=" line with the state the queries must show.

Alliance ("a" lines; keys are small numbers, a guild record i has key
10 + i, allegiance i % 2 and faction points 100 * i; records exist for
indexes 1..5, and the own guild index is "own"):
  a add IDX KEY VALUE KIND | a rm KEY | a setown IDX | a clear
  a rebind KEY IDX | a zero | a own IDX
  ui: "A KEY IDX" alliance add, "R IDX" remove, "C" clear
  "= a WALK | LEADER | ALLEGIANCE TOTAL | KIND(1..5)"
Invitations ("i" lines; kinds 0..3, 3 being a kind the counts ignore):
  i add KEY KIND | i rm SLOT | i rmkind KIND | i drop KIND | i clear
  i find KEY KIND (prints the slot on the ui line as "F SLOT")
  ui: "IA SLOT", "IR SLOT"
  "= i SLOT:KEY:KIND ... | C0 C1 C2 C3"
Members ("m" lines; names n1..n5, ranks 0..6, 6 being counted nowhere;
the time of step t is 1000 * t):
  m add NAME RANK STATUS | m rm NAME | m field BIT VALUE | m apply NAME
  m clear
  ui: "MA SLOT", "MR SLOT", "MU SLOT PREVMS PREVSTATUS"
  "= m SLOT:NAME:DISPLAY:RANK:STATUS:MS ... | COUNT | R0..R5 | FULL"
"""
import random
import sys

GUILDS = {i: (10 + i, i % 2, 100 * i) for i in range(1, 6)}


class Alliance:
    def __init__(self):
        self.own = None  # [idx, key, kind]
        self.lst = []  # [idx, value, kind, key]
        self.own_index = 0

    def find(self, key):
        for e in self.lst:
            if e[3] == key:
                return e
        return None

    def drop(self, e, ui):
        self.lst.remove(e)
        ui.append(f"R {e[0]}")
        if e[2] == 3 and self.own:
            ui.append(f"A {self.own[1]} {self.own[0]}")

    def add(self, idx, key, value, kind, ui):
        old = self.find(key)
        if old:
            self.drop(old, ui)
        e = [idx, value, kind, key]
        if kind == 3:
            if self.own:
                ui.append(f"R {self.own[0]}")
            self.lst.insert(0, e)
        else:
            self.lst.append(e)
        ui.append(f"A {key} {idx}")

    def rm(self, key, ui):
        e = self.find(key)
        is_own = False
        if e is None and self.own and self.own[1] == key:
            is_own = True
        if e is None and not is_own:
            return
        idx = self.own[0] if is_own else e[0]
        if is_own or idx == self.own_index:
            self.lst = []
            ui.append("C")
            if self.own:
                ui.append(f"A {self.own[1]} {self.own[0]}")
            return
        self.drop(e, ui)

    def setown(self, idx):
        if idx == 0:
            self.own = None
        elif idx in GUILDS:
            self.own = [idx, GUILDS[idx][0], 3]

    def rebind(self, key, idx):
        e = self.find(key)
        if e:
            e[0] = idx
        if self.own and self.own[1] == key:
            self.own[0] = idx

    def walk(self):
        if not self.lst:
            return [self.own] if self.own else []
        return self.lst

    def leader(self):
        if self.lst and self.lst[0][2] == 3:
            return self.lst[0][0]
        return self.own[0] if self.own else 0

    def allegiance(self):
        if not self.lst:
            if self.own and self.own[0] in GUILDS:
                g = GUILDS[self.own[0]]
                return g[1], g[2]
            return 4, 0
        first = self.lst[0]
        if first[0] not in GUILDS:
            return 4, 0
        al = GUILDS[first[0]][1]
        total = 0
        for e in self.lst:
            if e[2] in (2, 3) and e[0] in GUILDS and GUILDS[e[0]][1] == al:
                total += GUILDS[e[0]][2]
        return al, total

    def kind(self, idx):
        idx = idx or self.own_index
        if idx == 0:
            return 0
        for e in self.lst:
            if e[0] == idx:
                return e[2]
        if self.own and self.own[0] == idx:
            return 3
        return 0


def alliance_script(rng, out):
    a = Alliance()
    for _ in range(rng.randint(20, 60)):
        ui = []
        op = rng.choice(["add", "add", "add", "rm", "rm", "setown", "clear", "rebind", "zero", "own"])
        if op == "add":
            idx, key = rng.randint(0, 6), rng.randint(11, 17)
            value, kind = rng.randint(0, 9), rng.choice([0, 1, 2, 2, 3, 3])
            out.append(f"a add {idx} {key} {value} {kind}")
            a.add(idx, key, value, kind, ui)
        elif op == "rm":
            key = rng.randint(11, 17)
            out.append(f"a rm {key}")
            a.rm(key, ui)
        elif op == "setown":
            idx = rng.choice([0, 1, 2, 3, 4, 5])
            out.append(f"a setown {idx}")
            a.setown(idx)
        elif op == "clear":
            out.append("a clear")
            a.lst, a.own = [], None
            ui.append("C")
        elif op == "rebind":
            key, idx = rng.randint(11, 17), rng.randint(0, 6)
            out.append(f"a rebind {key} {idx}")
            a.rebind(key, idx)
        elif op == "zero":
            out.append("a zero")
            for e in a.lst:
                e[0] = 0
            if a.own:
                a.own[0] = 0
        else:
            a.own_index = rng.randint(0, 5)
            out.append(f"a own {a.own_index}")
        out.append("ui " + " , ".join(ui))
        walk = " ".join(f"{e[0]}:{e[2] if len(e) == 3 else e[2]}:{e[1] if len(e) == 3 else e[3]}"
                        for e in a.walk())
        al, total = a.allegiance()
        kinds = " ".join(str(a.kind(i)) for i in range(0, 6))
        out.append(f"= a {walk} | {a.leader()} | {al} {total} | {kinds}")


def invite_script(rng, out):
    slots = [None]
    free = []
    counts = [0, 0, 0]
    for _ in range(rng.randint(20, 80)):
        ui = []
        op = rng.choice(["add", "add", "add", "rm", "rmkind", "drop", "find", "clear"])
        if op == "add":
            key, kind = rng.randint(1, 5), rng.choice([0, 1, 2, 2, 3])
            out.append(f"i add {key} {kind}")
            if free:
                slot = free.pop()
            else:
                slots.append(None)
                slot = len(slots) - 1
            slots[slot] = (key, kind)
            if kind < 3:
                counts[kind] += 1
            ui.append(f"IA {slot}")
        elif op in ("rm", "find"):
            if op == "rm":
                slot = rng.randint(0, len(slots) + 1)
                out.append(f"i rm {slot}")
            else:
                key, kind = rng.randint(1, 5), rng.choice([0, 1, 2, 3])
                out.append(f"i find {key} {kind}")
                slot = next((s for s in range(1, len(slots)) if slots[s] == (key, kind)), 0)
                ui.append(f"F {slot}")
            if 0 < slot < len(slots) and slots[slot]:
                kind = slots[slot][1]
                slots[slot] = None
                if kind < 3:
                    counts[kind] -= 1
                free.append(slot)
                ui.append(f"IR {slot}")
        elif op in ("rmkind", "drop"):
            kind = rng.choice([0, 1, 2, 3])
            out.append(f"i {op} {kind}")
            for s in range(1, len(slots)):
                if slots[s] and slots[s][1] == kind:
                    slots[s] = None
                    free.append(s)
                    if op == "rmkind":
                        ui.append(f"IR {s}")
            if kind < 3:
                counts[kind] = 0
        else:
            out.append("i clear")
            slots, free, counts = [None], [], [0, 0, 0]
        out.append("ui " + " , ".join(ui))
        listed = " ".join(f"{s}:{slots[s][0]}:{slots[s][1]}" for s in range(1, len(slots)) if slots[s])
        out.append(f"= i {listed} | {' '.join(map(str, counts))} 0")


def member_script(rng, out):
    slots = [None]
    free = []
    pending = None
    counts = [0] * 6
    total = 0

    def remove(slot, ui):
        nonlocal total
        m = slots[slot]
        slots[slot] = None
        free.append(slot)
        total -= 1
        if m["rank"] < 6:
            counts[m["rank"]] -= 1
        ui.append(f"MR {slot}")

    def find(name):
        return next((s for s in range(1, len(slots)) if slots[s] and slots[s]["name"] == name), 0)

    for step in range(1, rng.randint(20, 80)):
        now = 1000 * step
        ui = []
        op = rng.choice(["add", "add", "add", "rm", "field", "field", "field", "apply", "apply", "clear"])
        if op == "add":
            name, rank, status = f"n{rng.randint(1, 5)}", rng.randint(0, 6), rng.randint(0, 3)
            out.append(f"m add {name} {rank} {status} {now}")
            old = find(name)
            if old:
                remove(old, ui)
            if free:
                slot = free.pop()
            else:
                slots.append(None)
                slot = len(slots) - 1
            slots[slot] = {"name": name, "display": name, "rank": rank, "status": status, "ms": now}
            total += 1
            if rank < 6:
                counts[rank] += 1
            ui.append(f"MA {slot}")
        elif op == "rm":
            name = f"n{rng.randint(1, 6)}"
            out.append(f"m rm {name}")
            slot = find(name)
            if slot:
                remove(slot, ui)
        elif op == "field":
            bit = rng.choice([1, 4, 8])
            value = rng.randint(0, 6) if bit == 8 else rng.randint(0, 3) if bit == 4 else rng.randint(1, 9)
            out.append(f"m field {bit} {value}")
            if pending is None:
                pending = {}
            pending[bit] = value
        elif op == "apply":
            name = f"n{rng.randint(1, 6)}"
            out.append(f"m apply {name} {now}")
            slot = find(name)
            if slot and pending is not None:
                m = slots[slot]
                prev_ms, prev_status = m["ms"], m["status"]
                if 1 in pending:
                    m["display"] = f"d{pending[1]}"
                if 4 in pending:
                    m["status"], m["ms"] = pending[4], now
                if 8 in pending:
                    if m["rank"] < 6:
                        counts[m["rank"]] -= 1
                    m["rank"] = pending[8]
                    if m["rank"] < 6:
                        counts[m["rank"]] += 1
                ui.append(f"MU {slot} {prev_ms} {prev_status}")
                pending = None
        else:
            out.append("m clear")
            slots, free, counts, total, pending = [None], [], [0] * 6, 0, None
        out.append("ui " + " , ".join(ui))
        listed = " ".join(f"{s}:{m['name']}:{m['display']}:{m['rank']}:{m['status']}:{m['ms']}"
                          for s, m in enumerate(slots) if m)
        out.append(f"= m {listed} | {total} | {' '.join(map(str, counts))} | {sum(counts[3:6])}")


def main():
    rng = random.Random(162)
    out = []
    for _ in range(60):
        out.append("new")
        alliance_script(rng, out)
        out.append("new")
        invite_script(rng, out)
        out.append("new")
        member_script(rng, out)
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
