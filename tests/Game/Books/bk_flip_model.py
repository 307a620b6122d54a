#!/usr/bin/env python3
"""The turning book's fold model and leaf geometry, written from their statement alone.

Prints one line per step of scripted and random sessions:
  "op a b c | x targetX velocity current target turning direction region flags sound"
with op one of new (spread count), goto (spread, immediate), turnto (spread),
grab (x, y, ms), drag (x, y), release (x, y, ms), update (dt); sound 3 = none.
Then one line per sampled fold:
  "fold x flat direction | shownA xA wA shownB xB wB offsetB shownC xC wC shownD xD wD alpha stripC"
"""
import math
import random
import struct


def f32(v):
    """The value as the client's single-precision arithmetic rounds it."""
    return struct.unpack("f", struct.pack("f", v))[0]

W, H = 512.0, 450.0
BACK, FWD, NONE = 0, 1, 2
NO_REGION = 6
REGIONS = [
    (0, 64, 0, 64, BACK), (448, 512, 0, 64, FWD), (0, 64, 386, 450, BACK),
    (448, 512, 386, 450, FWD), (0, 256, 0, 450, BACK), (256, 512, 0, 450, FWD),
]
SOUND_DROPPED, SOUND_TURN, SOUND_RIFFLE, SOUND_NONE = 0, 1, 2, 3


def hit(x, y):
    for i, (x0, x1, y0, y1, _) in enumerate(REGIONS):
        if x0 <= x < x1 and y0 <= y < y1:
            return i
    return NO_REGION


class Flip:
    def __init__(self, count):
        self.smoothing, self.x, self.tx, self.v = f32(0.15), 0.0, 0.0, 0.0
        self.flags, self.direction, self.region = 0, NONE, NO_REGION
        self.grab_time = 0
        self.turning, self.count, self.current, self.target = -1, count, -1, -1

    def update(self, dt):
        sound = SOUND_NONE
        if self.x != self.tx:
            # Each operation rounded to single precision, in the client's order.
            dt = f32(dt)
            w = f32(2.0 / self.smoothing)
            wd = f32(w * dt)
            sq = f32(wd * wd)
            k = f32(1.0 / f32(f32(f32(1.0 + wd) + f32(sq / 2.0)) + f32(f32(sq * wd) / 6.0)))
            d = f32(self.x - self.tx)
            t = f32(dt * f32(f32(w * d) + self.v))
            self.x = f32(self.tx + f32(k * f32(d + t)))
            self.v = f32(k * f32(self.v - f32(w * t)))
            if abs(self.x - self.tx) < 1:
                self.x = self.tx
        if self.target != self.current and self.region == NO_REGION and self.x == self.tx:
            if self.current < self.target:
                self.current += 1
                if self.current == self.target:
                    self.turning = -1
                else:
                    self.x, self.tx, self.turning = W, 0.0, self.current + 1
                    if self.flags & 1:
                        sound = SOUND_TURN
            else:
                self.current -= 1
                if self.current == self.target:
                    self.turning = -1
                else:
                    self.x, self.tx, self.turning = 0.0, W, self.current - 1
                    if self.flags & 1:
                        sound = SOUND_TURN
        return sound

    def goto(self, spread, immediate):
        if spread < 0 or spread >= self.count:
            return SOUND_NONE  # refused
        self.target, self.region = spread, NO_REGION
        moving = self.x != self.tx
        if immediate:
            self.x = self.tx = 0.0
            self.v = 0.0
            self.current, self.turning, self.direction = spread, -1, NONE
        elif self.current < spread:
            self.tx = 0.0
            if not moving:
                self.x = W
            self.direction, self.turning = FWD, self.current + 1
        elif spread < self.current:
            self.tx = W
            if not moving:
                self.x = 0.0
            self.direction, self.turning = BACK, self.current - 1
        self.flags &= ~1
        sound = SOUND_NONE
        if not immediate:
            if abs(spread - self.current) < 3:
                self.flags |= 1
                sound = SOUND_TURN
            else:
                sound = SOUND_RIFFLE
        self.smoothing = f32(0.1)
        return sound

    def turnto(self, spread):
        if spread < 0 or spread >= self.count:
            return SOUND_NONE
        if spread > self.current + 3:
            self.goto(spread - 3, True)
        elif spread < self.current - 3:
            self.goto(spread + 3, True)
        return self.goto(spread, False)

    def grab(self, x, y, ms):
        if self.current != self.target or self.current < 0:
            return SOUND_NONE
        r = hit(x, y)
        if r == NO_REGION:
            return SOUND_NONE
        direction = REGIONS[r][4]
        if direction == FWD and self.current + 1 == self.count:
            return SOUND_NONE
        if direction == BACK and self.current == 0:
            return SOUND_NONE
        if direction == FWD:
            self.x, self.turning = W, self.current + 1
        else:
            self.x, self.turning = 0.0, self.current - 1
        self.smoothing = f32(0.15)
        self.tx = min(max(x, 0.0), W)
        self.direction, self.region, self.grab_time = direction, r, ms
        return SOUND_NONE

    def drag(self, x, _y):
        if self.region != NO_REGION:
            self.tx = min(max(x, 0.0), W)
        return SOUND_NONE

    def release(self, x, y, ms):
        if self.region == NO_REGION:
            return SOUND_NONE
        r = hit(x, y)
        if r == NO_REGION:
            r = 4 if x < 256 else 5
        commit = (self.region < 4 and r == self.region) or \
                 (self.direction == BACK and x > f32(179.2)) or (self.direction == FWD and x < f32(332.8))
        if commit:
            if self.direction == FWD:
                self.tx, self.target = 0.0, self.current + 1
            else:
                self.tx, self.target = W, self.current - 1
        else:
            self.target = self.current
            self.tx = W if self.direction == FWD else 0.0
        self.region = NO_REGION
        return SOUND_TURN if commit and ms - self.grab_time <= 1000 else SOUND_DROPPED

    def state(self):
        return "%.4f %.4f %.4f %d %d %d %d %d %d" % (
            self.x, self.tx, self.v, self.current, self.target, self.turning,
            self.direction, self.region, self.flags)


def fold(x, flat, direction):
    """Where a leaf puts its pages and strips for a fold at x."""
    strip_c = 3 if direction == BACK else 2
    if flat:
        return (1, 0, 256, 1, 256, 256, 0, 0, 0, 0, 0, 0, 0, 1.0, strip_c)
    if direction not in (FWD, BACK):
        return (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0, strip_c)
    w = (W - x) / 2 if direction == FWD else x / 2
    ax = x if direction == FWD else 0.0
    at_fold = ax + w
    shown = 1 if w > 8 else 0
    width = math.floor(w + 0.5)
    cw, dw = min(width, 128), min(width, 128)
    if x + 20 > 448:
        s = (512 - (x + 20)) / 64
    elif x - 20 < 64:
        s = (x - 20) / 64
    else:
        s = 1.0
    alpha = min(max(s, 0.0), 1.0)
    return (shown, math.floor(ax + 0.5), width, shown, math.floor(at_fold + 0.5), width, width - 256,
            shown, at_fold - cw + 0.5, cw, shown, at_fold - 0.5, dw, alpha, strip_c)


def session(lines, count, ops):
    f = Flip(count)
    lines.append("new %d 0 0 | %s 3" % (count, f.state()))
    for op in ops:
        name, args = op[0], tuple(f32(a) if isinstance(a, float) else a for a in op[1:])
        sound = getattr(f, name)(*args)
        shown = " ".join(("%.9g" % a) if isinstance(a, float) else str(int(a)) for a in args)
        shown += " 0" * (3 - len(args))
        lines.append("%s %s | %s %d" % (name, shown, f.state(), sound))


def settle(n=90, dt=1 / 64):
    return [("update", dt)] * n


def main():
    lines = []
    open_book = [("goto", 0, 1), ("update", 0.0)]
    # A corner click turns; a press and release in one page half cancels.
    session(lines, 5, open_book + [("grab", 480.0, 20.0, 0), ("release", 470.0, 30.0, 200)] + settle())
    session(lines, 5, open_book + [("grab", 300.0, 200.0, 0), ("release", 310.0, 210.0, 100)] + settle())
    # The thresholds, both ways, and a slow commit.
    for x in (332.8, 332.7):
        session(lines, 5, open_book + [("grab", 400.0, 200.0, 0), ("drag", x, 200.0), ("release", x, 200.0, 300)]
                + settle())
    for x in (179.2, 179.3):
        session(lines, 5, [("goto", 2, 1), ("update", 0.0), ("grab", 100.0, 200.0, 0), ("drag", x, 200.0),
                           ("release", x, 200.0, 300)] + settle())
    session(lines, 5, open_book + [("grab", 400.0, 200.0, 0), ("drag", 100.0, 200.0), ("release", 100.0, 200.0, 1500)]
            + settle())
    # A contents entry 7 ahead jumps to 3 before it and riffles; one ahead turns.
    session(lines, 19, open_book + [("turnto", 7)] + settle(200))
    session(lines, 19, open_book + [("turnto", 2)] + settle(200))
    session(lines, 19, [("goto", 12, 1), ("turnto", 0)] + settle(200))
    # No forward grab on the last spread, no backward grab on the contents,
    # the spread already shown, and spreads past the book.
    session(lines, 4, [("goto", 3, 1), ("grab", 400.0, 200.0, 0), ("grab", 100.0, 200.0, 0), ("release", 300.0, 200.0, 10)]
            + settle(30))
    session(lines, 4, open_book + [("grab", 100.0, 200.0, 0), ("turnto", 0), ("goto", 4, 0), ("turnto", 9)] + settle(10))
    # Input while animating is ignored by the grab.
    session(lines, 6, open_book + [("turnto", 2), ("update", 1 / 64), ("grab", 400.0, 200.0, 0)] + settle(60))
    # Random sessions.
    rng = random.Random(175)
    for _ in range(40):
        count = rng.randint(1, 20)
        ops = [("goto", rng.randrange(count), 1)]
        ms = 0
        for _ in range(rng.randint(5, 60)):
            kind = rng.random()
            ms += rng.randint(0, 700)
            if kind < 0.3:
                ops.append(("update", rng.choice([0.0, 1 / 64, 1 / 32, 0.25])))
            elif kind < 0.45:
                ops.append(("grab", float(rng.randint(-10, 520)), float(rng.randint(-10, 460)), ms))
            elif kind < 0.6:
                ops.append(("drag", float(rng.randint(-40, 560)), float(rng.randint(0, 450))))
            elif kind < 0.75:
                ops.append(("release", float(rng.randint(-10, 520)), float(rng.randint(-10, 460)), ms))
            elif kind < 0.9:
                ops.append(("turnto", rng.randrange(count + 2)))
            else:
                ops.append(("goto", rng.randrange(count + 1), rng.randint(0, 1)))
        session(lines, count, ops + settle(rng.randint(0, 40)))
    for x in [0, 4, 8.5, 17, 19.99, 20, 43, 84, 100, 179.2, 256, 300.3, 332.8, 420, 428, 447.5, 470, 495, 511, 512]:
        for flat, direction in ((1, FWD), (0, FWD), (0, BACK), (0, NONE)):
            g = fold(f32(float(x)), flat, direction)
            lines.append("fold %.4f %d %d | %s" % (x, flat, direction,
                                                   " ".join(("%.4f" % v) if isinstance(v, float) else str(v) for v in g)))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
