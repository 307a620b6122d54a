"""A model of the scroll bar's geometry, hit test, drag mapping and glide, in
float32, written from the description of the bar (not from the code).

Input (file named by argv[1]), one case after another:
  bar <horizontal> <reversed> <arrows only> <width> <height> <arrow length>
      <minimum> <maximum> <page> <position>
      (page and position as sent: the bar stores max(page, 1) and clamps)
  press <u> <u2>        press at u along the axis, then drag to u2, release
  done
  glide <delta> <position> <minimum> <maximum> <page> <dt> <dt> ...
      (the parent follows every request; prints each request)

Output per bar case: "position <p>", then "elem <kind> <l> <b> <r> <t>" for
every element drawn, in order; per press "press <part> <codes...> drag <p>"
("drag -" when no position is requested); then "done". Per glide case:
"glide <requests...>".
"""
import sys

import numpy as np

f32 = np.float32
MIN_THUMB = f32(32)


def u32(v):
    return v & 0xFFFFFFFF


class Bar:
    def __init__(self, f):
        (self.horizontal, self.reversed, self.arrows_only) = (int(x) for x in f[:3])
        self.w, self.h, self.arrow_len = (f32(float(x)) for x in f[3:6])
        self.minimum, self.maximum = int(f[6]), int(f[7])
        self.page = max(int(f[8]), 1)
        self.pressed = 0
        self.pointer = f32(0)
        self.grab = f32(0)
        self.position = self.clamp(int(f[9]))

    def count(self):
        return self.maximum - self.minimum + 1

    def clamp(self, v):
        if self.page >= self.count():
            return self.minimum
        v = max(v, self.minimum)
        last = self.maximum - self.page + 1
        if u32(v) > u32(last):
            v = last
        return v

    def mirror(self, p):
        return self.minimum + self.maximum + 1 - self.page - p

    def across(self):
        return self.h if self.horizontal else self.w

    def along(self):
        return self.w if self.horizontal else self.h

    # The axis: a vertical bar's forward arrow sits at low y, its back arrow
    # at high y; a horizontal bar's back arrow at low x, forward at high x.
    def beyond(self, a, b):
        return a < b if self.horizontal else a > b

    def geometry(self):
        arrow = self.arrow_len if self.arrow_len != 0 else self.across()
        if self.horizontal:
            a = max(f32(self.w / f32(2)), f32(self.w - arrow))
            b = f32(self.w - a)
        else:
            a = min(f32(self.h / f32(2)), arrow)
            b = f32(self.h - a)
        track = f32(abs(f32(b - a)))
        n = self.count()
        if self.page < n:
            t = f32(f32(f32(self.page) / f32(n)) * track)
            if t < MIN_THUMB:
                t = min(f32(track / f32(2)), MIN_THUMB)
            s = f32(f32(track - t) / f32(n - self.page))
        else:
            t, s = track, f32(0)
        q = self.mirror(self.position) if self.reversed else self.position
        if self.horizontal:
            if self.pressed == 5:
                far = min(max(f32(self.pointer - self.grab), b), f32(a - t))
            else:
                far = f32(b + f32(s * f32(q - self.minimum)))
            near = f32(far + t)
        else:
            if self.pressed == 5:
                far = min(max(f32(self.pointer + self.grab), f32(a + t)), b)
            else:
                far = f32(b - f32(s * f32(q - self.minimum)))
            near = f32(far - t)
        return a, b, t, s, far, near

    def span(self, lo_edge, hi_edge):
        # a rectangle from one coordinate to another along the axis
        lo, hi = min(lo_edge, hi_edge), max(lo_edge, hi_edge)
        if self.horizontal:
            return (lo, f32(0), hi, self.h)
        return (f32(0), lo, self.w, hi)

    def elements(self):
        a, b, t, s, far, near = self.geometry()
        out = []
        if not self.arrows_only:
            out.append((4, self.span(near, far)))
            out.append((3, self.span(a, b)))
        if self.horizontal:
            out.append((2, (f32(0), f32(0), b, self.h)))
            out.append((1, (a, f32(0), self.w, self.h)))
        else:
            out.append((2, (f32(0), b, self.w, self.h)))
            out.append((1, (f32(0), f32(0), self.w, a)))
        return [(k, r) for k, r in out if r[2] > r[0] and r[3] > r[1]]

    def hit(self, u):
        if u < 0 or u > self.along():
            return 0, f32(0)
        a, b, t, s, far, near = self.geometry()
        if self.beyond(u, b):
            return 2, f32(0)
        if self.beyond(a, u):
            return 1, f32(0)
        if self.beyond(u, far):
            return 4, f32(0)
        if self.beyond(near, u):
            return 3, f32(0)
        return 5, f32(abs(f32(far - u)))

    def map_drag(self, u):
        a, b, t, s, far, near = self.geometry()
        d = f32(u - b) if self.horizontal else f32(b - u)
        d = f32(d - self.grab)
        p = self.minimum
        if s > 0:
            p += int(np.rint(f32(d / s)))
        if self.reversed:
            p = self.mirror(p)
        return self.clamp(p)

    def press(self, u, u2):
        self.pressed = 0
        self.pointer = u
        part, grab = self.hit(u)
        self.pressed = part
        codes = []
        if part == 5:
            self.grab = grab
        if 1 <= part <= 4:
            code = {1: 6, 2: 7, 3: 8, 4: 9}[part]
            if self.reversed:
                code ^= 1
            codes.append(code)
        drag = '-'
        if part == 5:
            before = self.map_drag(self.pointer)
            self.pointer = u2
            now = self.map_drag(self.pointer)
            if before != now:
                drag = str(now)
        self.pressed = 0
        return part, codes, drag


def ease(e):
    r = f32(f32(1) - f32(f32(4) * e))
    return f32(f32(1) - f32(r * r))


def glide(f):
    delta, position, minimum, maximum, page = (int(x) for x in f[:5])
    bar = Bar(['0', '0', '0', '12', '100', '0', str(minimum), str(maximum), str(page), str(position)])
    elapsed = f32(0)
    out = []
    for dt in f[5:]:
        e0 = ease(elapsed)
        elapsed = min(f32(elapsed + f32(float(dt))), f32(0.25))
        e1 = ease(elapsed)
        moved = int(np.rint(f32(f32(e1 - e0) * f32(delta))))
        req = bar.clamp(bar.position + moved)
        out.append(req)
        bar.position = bar.clamp(req)
        if elapsed == f32(0.25):
            break
    return out


def fmt(x):
    return repr(float(x))


def main():
    bar = None
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        if f[0] == 'bar':
            bar = Bar(f[1:])
            print('position', bar.position)
            for kind, r in bar.elements():
                print('elem', kind, *(fmt(v) for v in r))
        elif f[0] == 'press':
            part, codes, drag = bar.press(f32(float(f[1])), f32(float(f[2])))
            print('press', part, *codes, 'drag', drag)
        elif f[0] == 'done':
            print('done')
        elif f[0] == 'glide':
            print('glide', *glide(f[1:]))


if __name__ == '__main__':
    main()
