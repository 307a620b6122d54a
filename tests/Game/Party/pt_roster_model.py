#!/usr/bin/env python3
"""A model of the party roster's counted rows, notifications and selection,
replayed over a script the roster's test recorded, with what the roster did
after each step. Prints the first step where they differ and exits 1.

Script lines:
  mode join|members
  <op> <args...> | <count notifications> | <selection notifications> | <selection>
ops: player+ N, player- N, hench+ A, hench- A, hench0, invite+ P, invite- P,
     request+ P, request- P, pick KIND FLAG KEY
A notification list is comma-separated values or '-'; a selection is
'KIND/FLAG/KEY', 0/0/0 for none.
"""
import sys

PLAYER, HENCH, REQUEST, INVITE = 9, 2, 4, 5
NONE = (0, 0, 0)


class Roster:
    def __init__(self, join_mode, initial):
        self.join = join_mode
        self.lists = {PLAYER: [], HENCH: [], REQUEST: [], INVITE: []}
        self.sel = NONE
        self.counts, self.sels = [], []
        for kind, key in initial:
            self.add(kind, key)
        if self.join and self.lists[REQUEST]:
            self.select((REQUEST, 1, self.lists[REQUEST][0]))
        self.counts, self.sels = [], []  # what creation told is not a step's

    def total(self):
        return sum(len(v) for v in self.lists.values())

    def add(self, kind, key):
        self.lists[kind].append(key)
        if self.total() == 1:
            self.counts.append(1)

    def select(self, s):
        kind, flag, key = s
        current = self.sel[0] == kind and self.sel[2] == key
        if not flag and not current:
            return
        self.sel = (kind, 1, key) if flag else NONE
        self.sels.append(self.sel)

    def remove(self, kind, key):
        rows = self.lists[kind]
        if key not in rows:
            return
        at = rows.index(key)
        rows.pop(at)
        if self.total() == 0:
            self.counts.append(0)
        if self.sel[0] == kind and self.sel[2] == key:
            self.drop(kind, rows[at] if at < len(rows) else None)

    def drop(self, kind, following):
        self.sel = NONE
        if self.join and kind == REQUEST:
            nxt = following if following is not None else (self.lists[REQUEST][0] if self.lists[REQUEST] else None)
            if nxt is not None:
                self.select((REQUEST, 1, nxt))
                return
        self.sels.append(NONE)

    def step(self, op, args):
        self.counts, self.sels = [], []
        if op == "player+":
            self.add(PLAYER, args[0])
        elif op == "player-":
            self.remove(PLAYER, args[0])
        elif op == "hench+":
            self.add(HENCH, args[0])
        elif op == "hench-":
            self.remove(HENCH, args[0])
        elif op == "hench0":
            n = len(self.lists[HENCH])
            self.lists[HENCH] = []
            if n and self.total() == 0:
                self.counts.append(0)
            if n and self.sel[0] == HENCH:
                self.drop(HENCH, None)
        elif op == "invite+":
            self.add(INVITE, args[0])
        elif op == "invite-":
            self.remove(INVITE, args[0])
        elif op == "request+":
            self.add(REQUEST, args[0])
            if len(self.lists[REQUEST]) == 1:
                self.select((REQUEST, 1, args[0]))
        elif op == "request-":
            self.remove(REQUEST, args[0])
        elif op == "pick":
            self.select(tuple(args))
        else:
            raise ValueError(op)


def parse_list(text):
    text = text.strip()
    return [] if text == "-" else [int(v) for v in text.split(",")]


def parse_sel(text):
    return tuple(int(v) for v in text.strip().split("/"))


def main(path):
    lines = open(path).read().splitlines()
    mode = lines[0].split()[1]
    initial = [tuple(int(v) for v in p.split(":")) for p in lines[1].split()[1:]]
    roster = Roster(mode == "join", initial)
    for n, line in enumerate(lines[2:], 1):
        op_part, counts, sels, sel = line.split("|")
        op, *args = op_part.split()
        roster.step(op, [int(a) for a in args])
        want = (roster.counts, [list(s) for s in roster.sels], list(roster.sel))
        got = (parse_list(counts), [list(parse_sel(s)) for s in sels.split(",")] if sels.strip() != "-" else [],
               list(parse_sel(sel)))
        if want != got:
            print(f"step {n} ({op_part.strip()}): model {want}, roster {got}")
            return 1
    print(f"{len(lines) - 2} steps agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
