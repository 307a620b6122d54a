"""A model of the terrain update: the view update (half-chunk cells,
urgency, generations), re-windowing by strips, activation and release of
chunks, and the scheduler's budget loop over the task queue.

usage: terrain_update_model.py OUT PATH.json
PATH.json holds the terrain (chunk counts, x0, y1, view radius, radius
multiplier) and, per frame of a scripted viewer path, the viewer position,
the run flag, the budget level set first, the chunks whose neighbourhood was
changing detail before the frame, what the program did (its trace) and its
state after the frame.

The model decides on its own which task runs next, what the work of this
update costs (build, predecimate, light, the shadow step) and whether the
budget affords it, how the window moves and which chunks are activated and
released, the flags and queues that follows from that, and the urgency and
generation. Only what other parts of the terrain decide is taken from the
trace, each at the moment the model expects it: the level-of-detail answers
of a rating refresh and whether a chunk is drawn at near detail, and the
cost, success and completion of the decimate steps and of the texture steps
after the shadow step.

Writes one record (name length u8, name, byte count u32, bytes) to OUT:
"verdict": "ok", or the first difference found.
"""
import json
import math
import struct
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
from terrain_tasks_model import Queue, NONE  # noqa: E402

BUILD, PREDEC, DECIMATE, LIGHT, TEXTURE = range(5)
NEAR_ENTERED, IN_REFRESH, BUILT, BUILD_HALF, TEXTURING = 0x1, 0x8, 0x10, 0x20, 0x80
NODE_TABLES, NOT_SHOWN, NEAR = 0x200, 0x800, 0x2000
BUILD_Q, LIGHT_Q, DECIMATE_Q, TEXTURE_Q = 0x20000, 0x40000, 0x80000, 0x100000
QUEUED_ALL = BUILD_Q | DECIMATE_Q | TEXTURE_Q
# The flags this model keeps itself and compares with the program's.
OWN = BUILT | BUILD_HALF | TEXTURING | NODE_TABLES | BUILD_Q | LIGHT_Q | DECIMATE_Q | TEXTURE_Q
U_NEAR, U_SUSPENDED, U_RERATE, U_ACCUMULATE = 0x1, 0x2, 0x4, 0x8
LEVELS = [3000, 5000, 5000000]
NEVER = 0xFFFFFFFF
INT_MIN = -(1 << 31)


class Mismatch(Exception):
    pass


class Model:
    def __init__(self, path):
        self.cx_count, self.cy_count = path["chunksX"], path["chunksY"]
        self.x0, self.y1 = path["x0"], path["y1"]
        self.radius, self.scale = path["radius"], max(1, path["scale"])
        self.q = Queue()
        self.chunks = {}  # (cx, cy) -> flags
        self.last_lowest = 0
        self.window = (0, 0, 0, 0)
        self.generation = 0
        self.urgency = 3
        self.level_value = 3
        self.viewer = (-50000.0, 50000.0)
        self.chunk = (INT_MIN, INT_MIN)
        self.half = (INT_MIN, INT_MIN)
        self.flags = 0
        self.trace = []
        self.at = 0
        self.frame = 0
        self.steps = {}  # (kind, chunk) -> the step the head task of that chunk is at

    # -- the trace of the program, consumed in order --------------------
    def take(self, what, kind=None, cx=None, cy=None, step=None):
        if self.at >= len(self.trace):
            raise Mismatch("frame %d: the model expects %s but the program did nothing more"
                           % (self.frame, self.describe(what, kind, cx, cy, step)))
        e = self.trace[self.at]
        got = dict(what=e[0], kind=e[1], cx=e[2], cy=e[3], step=e[4], flags=e[5], ok=e[6], popped=e[7], cost=e[8])
        want = dict(what=what, kind=kind, cx=cx, cy=cy, step=step)
        for k, v in want.items():
            if v is not None and got[k] != v:
                raise Mismatch("frame %d, trace entry %d: the model expects %s, the program did %s"
                               % (self.frame, self.at, self.describe(what, kind, cx, cy, step),
                                  self.describe(got["what"], got["kind"], got["cx"], got["cy"], got["step"])))
        self.at += 1
        return got

    @staticmethod
    def describe(what, kind, cx, cy, step):
        if what == 1:
            return "a rating of chunk (%s, %s)" % (cx, cy)
        names = ["build", "predecimate", "decimate", "light", "texture"]
        return "%s step %s of chunk (%s, %s)" % (names[kind] if kind is not None else "?", step, cx, cy)

    # -- queue -----------------------------------------------------------
    def queue(self, kind, cx, cy):
        self.q.add(kind, self.generation, cx, cy)

    def queue_decimate(self):
        self.q.add(DECIMATE, self.generation, 0, 0)

    def queue_rebuild(self, key):
        self.chunks[key] |= QUEUED_ALL
        for kind in (BUILD, PREDEC, TEXTURE):
            self.queue(kind, *key)

    def built(self, key):
        return key in self.chunks and self.chunks[key] & BUILT

    # -- window ----------------------------------------------------------
    @staticmethod
    def empty(r):
        return r[0] >= r[2] or r[1] >= r[3]

    def cells(self, r):
        if self.empty(r):
            return []
        return [(x, y) for y in range(r[1], r[3]) for x in range(r[0], r[2])]

    def activate(self, r, mode):
        anything = False
        for key in self.cells(r):
            if key not in self.chunks:
                self.chunks[key] = NOT_SHOWN | NODE_TABLES
            if self.chunks[key] & BUILD_Q:
                continue
            self.queue_rebuild(key)
            if mode & 2:
                self.chunks[key] |= LIGHT_Q
                self.queue(LIGHT, *key)
            if mode & 1:
                self.chunks[key] |= NODE_TABLES
            anything = True
        if anything:
            self.queue_decimate()

    def release(self, r):
        if self.empty(r):
            return
        self.q.get_lowest()
        while self.q.current == DECIMATE:
            self.step(DECIMATE, 5000 * 1000000)
        for key in self.cells(r):
            if key not in self.chunks:
                continue
            f = self.chunks[key]
            if f & BUILD_HALF:
                head = self.q.q[BUILD][0]
                if (head[1], head[2]) != key:
                    raise Mismatch("frame %d: the head build task is not the half-built chunk's" % self.frame)
                self.q.pop(BUILD)
                self.steps.pop((BUILD, key), None)
            elif f & TEXTURING:
                self.q.pop(TEXTURE)
                self.steps.pop((TEXTURE, key), None)
            for flag, kind in ((BUILD_Q, BUILD), (DECIMATE_Q, PREDEC), (LIGHT_Q, LIGHT), (TEXTURE_Q, TEXTURE)):
                if f & flag:
                    self.q.cancel(kind, *key)
            del self.chunks[key]

    def rewindow(self, cx, cy):
        r = min(self.radius * self.scale, 12)
        clamp = lambda v, hi: max(0, min(v, hi))
        n = (clamp(cx - r, self.cx_count), clamp(cy - r, self.cy_count),
             clamp(cx + r + 1, self.cx_count), clamp(cy + r + 1, self.cy_count))
        if self.empty(n):
            n = (0, 0, 0, 0)
        o = self.window
        if n == o:
            return
        overlap = (not self.empty(o) and not self.empty(n) and n[0] < o[2] and o[0] < n[2]
                   and n[1] < o[3] and o[1] < n[3])
        if not overlap:
            self.release(o)
            self.activate(n, 0)
        else:
            def strips(a, b):
                mx0, mx1 = max(a[0], b[0]), min(a[2], b[2])
                out = []
                if a[0] < b[0]:
                    out.append((a[0], a[1], b[0], a[3]))
                if a[2] > b[2]:
                    out.append((b[2], a[1], a[2], a[3]))
                if a[1] < b[1]:
                    out.append((mx0, a[1], mx1, b[1]))
                if a[3] > b[3]:
                    out.append((mx0, b[3], mx1, a[3]))
                return out
            for s in strips(o, n):
                self.release(s)
            for s in strips(n, o):
                self.activate(s, 0)
        self.window = n

    def level_refresh(self):
        self.flags &= ~U_RERATE
        anything = False
        for key in self.cells(self.window):
            if not self.built(key):
                continue
            anything = True
            e = self.take(1, None, key[0], key[1])
            answer = e["step"]
            # The rating decides the detail class (near or not).
            self.chunks[key] = (self.chunks[key] & ~NEAR) | (e["flags"] & NEAR)
            f = self.chunks[key]
            if answer == 1 and not f & BUILD_Q:
                self.queue_rebuild(key)
            elif answer == 2 and not f & TEXTURE_Q:
                self.chunks[key] |= TEXTURE_Q
                self.queue(TEXTURE, *key)
            if not self.chunks[key] & DECIMATE_Q:
                self.chunks[key] |= DECIMATE_Q
                self.queue(PREDEC, *key)
        if anything:
            self.queue_decimate()

    # -- steps -----------------------------------------------------------
    def pay(self, budget, cost):
        if budget[0] < cost:
            return False
        budget[0] -= cost
        return True

    def check_flags(self, e, key):
        f = self.chunks.get(key, 0)
        if (f & OWN) != (e["flags"] & OWN):
            raise Mismatch("frame %d, trace entry %d: chunk (%d, %d) has flags %#x where the model has %#x"
                           % (self.frame, self.at - 1, key[0], key[1], e["flags"] & OWN, f & OWN))
        if key in self.chunks:
            self.chunks[key] = (f & ~NEAR) | (e["flags"] & NEAR)

    def expect(self, e, ok, cost, popped):
        if (bool(e["ok"]), e["cost"], bool(e["popped"])) != (ok, cost, popped):
            raise Mismatch("frame %d, trace entry %d (%s): the model expects ok %d, cost %d, popped %d; "
                           "the program: ok %d, cost %d, popped %d"
                           % (self.frame, self.at - 1, self.describe(0, e["kind"], e["cx"], e["cy"], e["step"]),
                              ok, cost, popped, e["ok"], e["cost"], e["popped"]))

    def step(self, kind, budget_value):
        return self.step_on(kind, [budget_value])

    def step_on(self, kind, budget):
        head = self.q.q[kind][0]
        key = (head[1], head[2])
        if kind == DECIMATE:
            # The decimate steps are the level of detail's work: their cost,
            # success and completion come from the program, within the budget.
            e = self.take(0, DECIMATE)
            if e["cost"] > budget[0]:
                raise Mismatch("frame %d: a decimate step paid %d of %d" % (self.frame, e["cost"], budget[0]))
            budget[0] -= e["cost"]
            if e["popped"]:
                self.q.pop(DECIMATE)
            return bool(e["ok"])
        step = self.steps.get((kind, key), 0) if kind in (BUILD, TEXTURE) else None
        e = self.take(0, kind, key[0], key[1], None if kind == TEXTURE and step >= 2 else step)
        self.check_flags(e, key)
        f = self.chunks.get(key, 0)
        before = budget[0]
        if kind == BUILD:
            near = bool(f & NEAR)
            if step == 0:
                ok = self.pay(budget, 1000 if near else 120)
                if ok:
                    # The first rating of the chunk is the other part's.
                    self.chunks[key] = (f & ~BUILD_Q) | BUILT | BUILD_HALF
                    self.steps[(kind, key)] = 1
                self.expect(e, ok, before - budget[0], False)
                return ok
            tables = bool(f & NODE_TABLES)
            ok = self.pay(budget, (1000 if near else 970) if tables else (130 if near else 100))
            if ok:
                self.chunks[key] = f & ~(BUILD_HALF | NODE_TABLES)
                del self.steps[(kind, key)]
                self.q.pop(BUILD)
            self.expect(e, ok, before - budget[0], ok)
            return ok
        if kind == PREDEC:
            ok = self.pay(budget, 45)
            if ok:
                if self.built(key):
                    self.chunks[key] &= ~DECIMATE_Q
                self.q.pop(PREDEC)
            self.expect(e, ok, before - budget[0], ok)
            return ok
        if kind == LIGHT:
            ok = self.pay(budget, 1000)
            if ok:
                if self.built(key):
                    self.chunks[key] &= ~LIGHT_Q
                self.q.pop(LIGHT)
            self.expect(e, ok, before - budget[0], ok)
            return ok
        # texture
        if step == 0:
            if not self.built(key):
                self.q.pop(TEXTURE)
                self.expect(e, True, 0, True)
                return True
            self.chunks[key] = (f & ~TEXTURE_Q) | TEXTURING
            self.steps[(kind, key)] = 1
            self.expect(e, True, 0, False)
            return True
        if key not in self.chunks:
            self.q.pop(TEXTURE)
            self.expect(e, True, 0, True)
            return True
        if step == 1:
            ok = self.pay(budget, 300)
            if ok:
                self.steps[(kind, key)] = 2
            self.expect(e, ok, before - budget[0], False)
            return ok
        # The later texture stages are the texture parts' own: their cost,
        # success and next stage come from the program, within the budget.
        if e["step"] < 2:
            raise Mismatch("frame %d: texture step %d after the shadow step" % (self.frame, e["step"]))
        if e["cost"] > budget[0] and e["step"] < 5:
            raise Mismatch("frame %d: texture step %d paid %d of %d" % (self.frame, e["step"], e["cost"], budget[0]))
        budget[0] -= e["cost"]
        if e["popped"]:
            if e["step"] != 5 or not e["ok"]:
                raise Mismatch("frame %d: a texture task ended at step %d" % (self.frame, e["step"]))
            self.chunks[key] &= ~TEXTURING
            del self.steps[(kind, key)]
            self.q.pop(TEXTURE)
        return bool(e["ok"])

    def run(self, v):
        if self.flags & U_SUSPENDED:
            return
        if self.q.total() == 0 and self.flags & U_RERATE:
            self.level_refresh()
        units = v if v else max(self.level_value, self.urgency)
        budget = [1000 * units]
        self.urgency = 3 if self.urgency == 5000 else max(3, self.urgency - 1)
        if budget[0] <= 0:
            return
        while True:
            lowest = self.q.get_lowest()
            if lowest != self.last_lowest:
                self.last_lowest = lowest
                if self.flags & U_RERATE:
                    self.level_refresh()
                    self.q.get_lowest()
            kind = self.q.current
            if kind == NONE:
                break
            ok = self.step_on(kind, budget)
            if self.q.total() == 0:
                self.generation = 0
                self.last_lowest = NEVER
            if not ok or budget[0] < 1:
                break

    def set_view(self, frame):
        x, y = frame["x"], frame["y"]
        hx = math.floor((x - self.x0) / 1536.0)
        hy = math.floor((self.y1 - y) / 1536.0)
        vx, vy = hx >> 1, hy >> 1
        offsets = [[(-1, -1), (0, -1), (-1, 0), (0, 0)], [(0, -1), (1, -1), (1, 0), (0, 0)],
                   [(-1, 0), (-1, 1), (0, 1), (0, 0)], [(1, 0), (0, 1), (1, 1), (0, 0)]]
        entered = set(tuple(c) for c in frame["entered"])
        near = any((vx + dx, vy + dy) in entered for dx, dy in offsets[(hx & 1) + 2 * (hy & 1)]
                   if 0 <= vx + dx < self.cx_count and 0 <= vy + dy < self.cy_count)
        self.flags = self.flags | U_NEAR if near else self.flags & ~U_NEAR
        dx, dy = x - self.viewer[0], y - self.viewer[1]
        urgency = 5000 if dx * dx + dy * dy > 2359296.0 else 10 if near else 3
        if self.flags & U_ACCUMULATE:
            self.urgency = max(self.urgency, urgency)
            self.flags &= ~U_ACCUMULATE
        else:
            self.urgency = urgency
        if not frame["run"]:
            self.flags |= U_ACCUMULATE
        if (hx, hy) != self.half:
            self.half = (hx, hy)
            self.generation += 1
            c = (math.floor((x - self.x0) / 3072.0), math.floor((self.y1 - y) / 3072.0))
            if c != self.chunk:
                self.chunk = c
                self.rewindow(*c)
            self.flags |= U_RERATE
        self.viewer = (x, y)
        if frame["run"]:
            self.run(0)

    def play(self, frames):
        for i, frame in enumerate(frames):
            self.frame = i
            self.trace = frame["trace"]
            self.at = 0
            if frame["level"] >= 0:
                self.level_value = LEVELS[frame["level"]]
            self.set_view(frame)
            if self.at != len(self.trace):
                e = self.trace[self.at]
                raise Mismatch("frame %d: the program did more than the model: entry %d %s"
                               % (i, self.at, self.describe(e[0], e[1], e[2], e[3], e[4])))
            mine = dict(window=list(self.window), urgency=self.urgency, generation=self.generation,
                        flags=self.flags & 0xF, lastLowest=self.last_lowest,
                        counts=[len(q) for q in self.q.q])
            for k, v in mine.items():
                if frame[k] != v:
                    raise Mismatch("frame %d: %s is %s in the program, %s in the model" % (i, k, frame[k], v))


def main():
    out, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        data = json.load(f)
    try:
        Model(data).play(data["frames"])
        verdict = "ok"
    except Mismatch as m:
        verdict = str(m)
    body = verdict.encode()
    with open(out, "wb") as f:
        f.write(bytes([len("verdict")]) + b"verdict" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main()
