"""A model of the layout helper's measure and arrange, in float32.

Input (file named by argv[1]), one case after another:
  case <avail w> <avail h> <rect w> <rect h>
  node <kind> <id> <placement> <mode> <size w> <size h> <ml> <mb> <mr> <mt> <desired w> <desired h> <hidden>
  end                      (the null entry closing a group)
  done                     (the end of the case)
Kinds: 0 column, 1 child, 2 spacer, 3 row. Mode bits: 1 at most, 2 at least,
4 exactly, 8 keep space. A child frame measures as its desired size whatever
it is offered; a hidden child without keep space is left out.

Output per case: "measure <w> <h>", then "place <id> <l> <b> <r> <t>" for
every child placed (the last placement of an id wins), then "done".
"""
import sys

import numpy as np

f32 = np.float32
UNBOUNDED = f32(100000)
H_FLAGS, V_FLAGS = 0x2E, 0x53
LEFT, RIGHT, BOTTOM, TOP, CENTRE = 4, 8, 1, 0x10, 2
FILL_W, FILL_H, CONS_W, CONS_H = 0x20, 0x40, 0x80, 0x100


class Node:
    def __init__(self, f):
        self.kind, self.id, self.placement, self.mode = (int(x) for x in f[:4])
        self.size = [f32(float(f[4])), f32(float(f[5]))]
        self.margins = [f32(float(x)) for x in f[6:10]]  # left, bottom, right, top
        self.desired = [f32(float(f[10])), f32(float(f[11]))]
        self.hidden = int(f[12])

    def hm(self):
        return f32(self.margins[0] + self.margins[2])

    def vm(self):
        return f32(self.margins[1] + self.margins[3])

    def visible(self):
        return self.kind != 1 or not self.hidden or bool(self.mode & 8)


def spacer_filter(flags):
    if not flags & CONS_W:
        flags &= ~H_FLAGS
    if not flags & CONS_H:
        flags &= ~V_FLAGS
    return flags


def inset(flags, r, amount):
    """r = [left, bottom, right, top]; edges never cross."""
    l, b, rt, t = r
    if flags & BOTTOM:
        r[1] = f32(b + amount) if f32(b + amount) < t else t
    if flags & LEFT:
        r[0] = f32(l + amount) if f32(l + amount) < rt else rt
    if flags & RIGHT:
        r[2] = f32(rt - amount) if f32(rt - amount) > r[0] else r[0]
    if flags & TOP:
        r[3] = f32(t - amount) if f32(t - amount) > r[1] else r[1]


class Model:
    def __init__(self, nodes):
        self.nodes = nodes
        self.placed = {}

    def measure(self, i, a, mask):
        n = self.nodes[i]
        i += 1
        v = list(a)
        fixed = False
        if n.mode & 1:
            v = [min(v[0], n.size[0]), min(v[1], n.size[1])]
        elif n.mode & 4:
            if n.size[0] != 0 and n.size[1] != 0:
                fixed = True
            elif n.size[0] != 0:
                v[0] = n.size[0]
            elif n.size[1] != 0:
                v[1] = n.size[1]
        v = [max(f32(v[0] - n.hm()), f32(0)), max(f32(v[1] - n.vm()), f32(0))]
        s = [f32(0), f32(0)]
        vis = n.visible()
        if n.kind == 1:
            if not fixed and vis:
                s = list(n.desired)
        elif n.kind == 2:
            fl = spacer_filter(n.placement & (mask | ~0x180))
            if fl & (LEFT | RIGHT):
                s[0] = f32(n.id)
            elif fl & (BOTTOM | TOP):
                s[1] = f32(n.id)
        else:
            row = n.kind == 3
            member_mask = CONS_W if row else CONS_H
            while self.nodes[i] is not None:
                member = self.nodes[i]
                m, i = self.measure(i, v, member_mask)
                m = [min(m[0], v[0]), min(m[1], v[1])]
                if fixed:
                    continue
                if row:
                    if member.placement & CONS_W:
                        s[0] = f32(s[0] + m[0])
                        v[0] = f32(v[0] - m[0])
                    s[1] = max(s[1], m[1])
                else:
                    s[0] = max(s[0], m[0])
                    if member.placement & CONS_H:
                        s[1] = f32(s[1] + m[1])
                        v[1] = f32(v[1] - m[1])
            i += 1
        if vis:
            if n.mode & 4:
                for k in range(2):
                    if n.size[k] != 0:
                        s[k] = n.size[k]
            elif n.mode & 2:
                for k in range(2):
                    if n.size[k] != 0:
                        s[k] = max(s[k], n.size[k])
            s = [f32(s[0] + n.hm()), f32(s[1] + n.vm())]
        for k in range(2):
            if v[k] == 0:
                s[k] = a[k]
        return s, i

    def place_child(self, n, e, r):
        hm, vm = n.hm(), n.vm()
        rw, rh = f32(r[2] - r[0]), f32(r[3] - r[1])
        # the constraint on each axis: (kind, value) with kind exact, max, min
        cons = []
        for k, fill in ((0, FILL_W), (1, FILL_H)):
            if n.size[k] == 0:
                cons.append(None)
            elif n.mode & 4 and not e & fill:
                cons.append(("exact", n.size[k]))
            elif n.mode & 2:
                cons.append(("min", n.size[k]))
            else:
                cons.append(("max", max(f32(n.size[k] - (hm if k == 0 else vm)), f32(0))))
        size = []
        for k, fill, extent in ((0, FILL_W, rw), (1, FILL_H, rh)):
            c = cons[k]
            if e & fill:
                size.append(extent)
            elif c and c[0] == "exact":
                size.append(c[1])
            elif c and c[0] == "max":
                size.append(min(c[1], n.desired[k]))
            elif c and c[0] == "min":
                size.append(max(c[1], n.desired[k]))
            else:
                size.append(n.desired[k])
        w, h = size
        if e & (LEFT | FILL_W):
            x = r[0]
        elif e & RIGHT:
            x = f32(r[2] - w)
        else:
            x = f32(r[0] + f32(f32(rw - w) / f32(2)))
        if e & (BOTTOM | FILL_H):
            y = r[1]
        elif e & TOP:
            y = f32(r[3] - h)
        else:
            y = f32(r[1] + f32(f32(rh - h) / f32(2)))
        self.placed[n.id] = (x, y, f32(x + w), f32(y + h))
        if e & CONS_W:
            if e & FILL_W:
                r[0] = r[2] = f32(f32(r[0] + r[2]) / f32(2))
            else:
                inset(e & (LEFT | RIGHT), r, w)
        if e & CONS_H:
            if e & FILL_H:
                r[1] = r[3] = f32(f32(r[1] + r[3]) / f32(2))
            else:
                inset(e & (BOTTOM | TOP), r, h)

    def arrange(self, i, r, mask):
        n = self.nodes[i]
        start = i
        i += 1
        rp = list(r)
        fsz = [f32(rp[2] - rp[0]), f32(rp[3] - rp[1])]
        if n.mode & 1:
            fsz = [min(fsz[0], n.size[0]), min(fsz[1], n.size[1])]
        e = CENTRE if (n.placement & ~0x180) == CENTRE else n.placement & (mask | ~0x180)
        vis = n.visible()
        ml, mb, mr, mt = n.margins
        if vis:
            if e & LEFT:
                inset(LEFT, rp, ml)
            elif e & RIGHT:
                inset(RIGHT, rp, mr)
            else:
                inset(LEFT, rp, ml)
                inset(RIGHT, rp, mr)
            if e & BOTTOM:
                inset(BOTTOM, rp, mb)
            elif e & TOP:
                inset(TOP, rp, mt)
            else:
                inset(BOTTOM, rp, mb)
                inset(TOP, rp, mt)
        if n.kind == 1:
            if not vis:
                return i, r
            self.place_child(n, e, rp)
        elif n.kind == 2:
            inset(spacer_filter(e), rp, f32(n.id))
        else:
            member_mask = CONS_W if n.kind == 3 else CONS_H
            size, _ = self.measure(start, fsz, member_mask)
            gw, gh = max(f32(size[0] - n.hm()), f32(0)), max(f32(size[1] - n.vm()), f32(0))
            if e & LEFT:
                x0 = rp[0]; x1 = f32(x0 + gw)
            elif e & RIGHT:
                x1 = rp[2]; x0 = f32(x1 - gw)
            elif e & CENTRE and not e & 0x2C:
                x0 = f32(rp[0] + f32(f32(f32(rp[2] - rp[0]) - gw) / f32(2))); x1 = f32(x0 + gw)
            else:
                x0, x1 = rp[0], rp[2]
            if e & BOTTOM:
                y0 = rp[1]; y1 = f32(y0 + gh)
            elif e & TOP:
                y1 = rp[3]; y0 = f32(y1 - gh)
            elif e & CENTRE and not e & 0x51:
                y0 = f32(rp[1] + f32(f32(f32(rp[3] - rp[1]) - gh) / f32(2))); y1 = f32(y0 + gh)
            else:
                y0, y1 = rp[1], rp[3]
            g = [x0, y0, x1, y1]
            while self.nodes[i] is not None:
                i, g = self.arrange(i, g, member_mask)
            i += 1
            if e & CONS_H:
                inset(e & (BOTTOM | TOP), rp, f32(y1 - y0))
            elif e & CONS_W:
                inset(e & (LEFT | RIGHT), rp, f32(x1 - x0))
        if vis:
            if e & CONS_W:
                if e & LEFT:
                    inset(LEFT, rp, mr)
                elif e & RIGHT:
                    inset(RIGHT, rp, ml)
            elif n.hm() != 0:
                rp[0], rp[2] = r[0], r[2]
            if e & CONS_H:
                if e & BOTTOM:
                    inset(BOTTOM, rp, mt)
                elif e & TOP:
                    inset(TOP, rp, mb)
            elif n.vm() != 0:
                rp[1], rp[3] = r[1], r[3]
        assert rp[0] <= rp[2] and rp[1] <= rp[3]
        return i, rp


def main():
    out = []
    nodes, head = [], None
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        if f[0] == "case":
            head = [f32(float(x)) for x in f[1:5]]
            nodes = []
        elif f[0] == "node":
            nodes.append(Node(f[1:]))
        elif f[0] == "end":
            nodes.append(None)
        elif f[0] == "done":
            m = Model(nodes)
            a = [UNBOUNDED if x == 0 else x for x in head[:2]]
            size, _ = m.measure(0, a, CONS_H)
            out.append("measure %r %r" % (float(size[0]), float(size[1])))
            m.placed = {}
            m.arrange(0, [f32(0), f32(0), head[2], head[3]], CONS_H)
            for cid in sorted(m.placed):
                out.append("place %d %s" % (cid, " ".join(repr(float(x)) for x in m.placed[cid])))
            out.append("done")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
