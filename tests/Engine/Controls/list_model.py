"""A model of the multi-column list's row arithmetic: the page, the visible
rows a draw counts, the first row and the scroll bar's position under bar
requests and the wheel, written from the description of the list (not from
the code). Heights, gaps and margins are quarter units, so every sum is
exact in float32 and float64 alike.

Input (file named by argv[1]), one case after another:
  case <reversed> <header> <frame height> <low-y margin> <high-y margin> <row gap>
  heights <h0> <h1> ...      every row's height, the header's first
  arrange                    the list gets its size
  draw                       prints "draw <visible rows>"
  req <code> <data>          a bar request; prints "state ..."
  wheel <amount>             prints "state ..."
  done
"state <page> <first row> <bar position>": the bar keeps its position
inside its range {0, data rows - 1} less the page, as every bar does.
"""
import sys

PAGE_SLACK = 0.00001
VISIBLE_SLACK = 0.25


class Bar:
    def __init__(self):
        self.page = 0
        self.minimum = 0
        self.maximum = 0
        self.position = 0

    def clamp(self, v):
        count = self.maximum - self.minimum + 1
        if self.page >= count:
            return self.minimum
        v = max(v, self.minimum)
        return min(v, self.maximum - self.page + 1)

    def set_page(self, page):
        self.page = max(page, 1)
        self.position = self.clamp(self.position)

    def set_range(self, lo, hi):
        self.minimum, self.maximum = lo, hi
        self.position = self.clamp(self.position)

    def set_position(self, v):
        self.position = self.clamp(v)


class List:
    def __init__(self, reversed_, header, height, low_y, high_y, gap):
        self.reversed = reversed_
        self.header = header
        self.frame_height = height
        self.margins = low_y + high_y
        self.gap = gap
        self.heights = []
        self.page = 0
        self.first = 0
        self.visible = 0
        self.area = 0.0
        self.bar = Bar()

    def start(self):
        return 1 if self.header else 0

    def n(self):
        return len(self.heights)

    def send_position(self):
        p = self.first
        if self.reversed:
            p = max(self.n() - self.page - self.first, 0)
        self.bar.set_position(p)

    def compute_page(self):
        total = self.heights[0] if self.header and self.n() else 0.0
        taken = 0
        for r in range(self.n() - 1, self.start() - 1, -1):
            h = self.heights[r] + (0.0 if r - self.start() == self.first else self.gap)
            if total + h > self.area + PAGE_SLACK:
                break
            total += h
            taken += 1
        page = max(taken, 1)
        if page != self.page:
            self.page = page
            self.bar.set_page(page)

    def set_first(self, v):
        last = max(self.n() - self.page - self.start(), 0)
        v = min(max(v, 0), last)
        if v == self.first:
            return
        self.first = v
        self.visible = 0
        self.send_position()

    def add(self, h):
        old = self.n()
        self.heights.append(h)
        self.bar.set_range(0, old - (1 if self.header and old >= 1 else 0))
        if self.reversed:
            self.send_position()

    def arrange(self):
        self.area = self.frame_height - self.margins
        self.compute_page()
        self.compute_page()
        self.set_first(self.first)
        self.send_position()

    def draw(self):
        used = 0.0
        visible = 0
        if self.header and self.n():
            used = self.heights[0]
            visible = 1
        first = self.start() + self.first
        for r in range(first, self.n()):
            h = self.heights[r] + (0.0 if r == first else self.gap)
            if used + h > self.area + VISIBLE_SLACK:
                break
            used += h
            visible += 1
        self.visible = visible
        return visible

    def request(self, code, data):
        d = -1 if self.reversed else 1
        f = self.first
        # Not counted since the first row changed: the page and the header.
        visible = self.visible if self.visible else self.page + self.start()
        if code == 6:
            self.set_first(f + d)
        elif code == 7:
            self.set_first(f - d)
        elif code == 8:
            self.set_first(f + d * max(visible - 1, 1))  # at least one row
        elif code == 9:
            self.set_first(f - d * (visible + 1))
        elif code == 10:
            self.set_first(self.n() - visible - data if self.reversed else data)

    def wheel(self, amount):
        step = -1 if amount > 0 else 1
        if self.reversed:
            step = -step
        self.set_first(self.first + step)

    def state(self):
        return "state %d %d %d" % (self.page, self.first, self.bar.position)


def main():
    out = []
    lst = None
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "case":
                lst = List(int(w[1]), int(w[2]), float(w[3]), float(w[4]), float(w[5]), float(w[6]))
                lst.page = 0
                lst.bar.set_page(1)  # the page sent at creation
                lst.page = 1
            elif w[0] == "heights":
                for h in w[1:]:
                    lst.add(float(h))
            elif w[0] == "arrange":
                lst.arrange()
                out.append(lst.state())
            elif w[0] == "draw":
                out.append("draw %d" % lst.draw())
            elif w[0] == "req":
                lst.request(int(w[1]), int(w[2]))
                out.append(lst.state())
            elif w[0] == "wheel":
                lst.wheel(int(w[1]))
                out.append(lst.state())
            elif w[0] == "done":
                out.append("done")
    print("\n".join(out))


if __name__ == "__main__":
    main()
