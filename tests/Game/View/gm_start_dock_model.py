"""Where a dropped start-menu shortcut anchors, written from the drop rule:
on each axis the near edge, the far edge when the frame's far side is nearer
the parent's far edge than its near side is to the near edge, or none when
the distance of the centres is smaller than both. Prints random cases, one a
line: px py w h W H anchors (2 left, 8 right, 4 bottom, 16 top)."""
import random

random.seed(5)


def axis(p, size, extent, near_bit, far_bit):
    to_near = abs(p)
    to_far = abs(p + size - extent)
    to_centre = abs(p + size / 2 - extent / 2)
    if to_centre < to_near and to_centre < to_far:
        return 0
    return far_bit if to_far < to_near else near_bit


for _ in range(400):
    W = float(random.choice([800, 1000, 1280]))
    H = float(random.choice([600, 700, 1024]))
    w = h = 24.0
    px = float(random.randint(-10, int(W)))
    py = float(random.randint(-10, int(H)))
    a = axis(px, w, W, 2, 8) | axis(py, h, H, 4, 16)
    print(px, py, w, h, W, H, a)
