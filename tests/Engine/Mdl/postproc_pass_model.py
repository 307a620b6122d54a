"""A numpy model of the post-processing passes' formulas, written from the
pass descriptions: bilinear clamped sampling at the stated offsets (pixel
(i, j) of a w x h target interpolates to (i / w, j / h)), the bright-pass
downsample, the four-tap blurs, the zooming motion trail blended over the
target, the four composites and the distortion grid. Reads the images the
test drew and prints "ok N" when every pass is within 2 per colour channel."""
import math
import sys

import numpy as np

LUM = np.array([0.2125, 0.7154, 0.0721])


def rgb(words, w, h):
    a = np.array(words, dtype=np.uint64).astype(np.uint32).reshape(h, w)
    return np.stack([(a >> 16) & 255, (a >> 8) & 255, a & 255], axis=-1).astype(np.float64) / 255.0


def sample(img, u, v):
    h, w, _ = img.shape
    tx, ty = u * w - 0.5, v * h - 0.5
    x0, y0 = np.floor(tx), np.floor(ty)
    fx, fy = (tx - x0)[..., None], (ty - y0)[..., None]
    x0, y0 = x0.astype(int), y0.astype(int)

    def at(x, y):
        return img[np.clip(y, 0, h - 1), np.clip(x, 0, w - 1)]

    top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx
    bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


def lum(c):
    return (c * LUM).sum(axis=-1, keepdims=True)


def grid(w, h):
    j, i = np.mgrid[0:h, 0:w]
    return i / w, j / h


def composite(kind, scene, blur, k, s, t, a):
    if kind == "bloom":
        return scene + 2 * k * blur
    if kind == "bloomalt":
        return 1 - (1 - scene) * (1 - 2 * k * blur)
    if kind == "saturation":
        sc = min(max(s, 0.0), 1.0)
        return sc * scene + (1 - sc) * lum(scene) + 2 * k * blur
    c = s * scene + (1 - s) * lum(scene)
    e = lum(scene) ** 2
    product = c * t
    screen = 1 - (1 - c) * (1 - t)
    m = e * screen + (1 - e) * product
    return a * m + (1 - a) * c + 2 * k * blur


def distortion_coords(w, h, W, H, A, F, P):
    """Texture coordinates at every pixel of the displaced 40 x 40 grid."""
    n = 40
    j, i = np.mgrid[0:n, 0:n]
    x, y = i * 0.025641026, j * 0.025641026
    dx, dy = x - 0.5, y - 0.5
    d = np.sqrt(dx * dx + dy * dy)
    w0 = A * np.sin(d * F + P)
    w1 = A * np.sin(1.41421 * (dx + dy) * F + P)
    w2 = A * np.sin(1.41421 * (dy - dx) * F + P)
    ox = w0 * dx / d + 1.41421 * w1 - 1.41421 * w2
    oy = w0 * dy / d + 1.41421 * w1 + 1.41421 * w2
    ex, ey = np.where(x < 0.5, x, 1 - x), np.where(y < 0.5, y, 1 - y)
    g = np.minimum(1, 10 * ex) * np.minimum(1, 10 * ey)
    g = np.where(g < 0.001, 0.0, g)
    px, py = (x + g * ox / 3) * w, (y + g * oy / 3) * h
    coords = np.full((h, w, 2), np.nan)
    for jj in range(n - 1):
        for ii in range(n - 1):
            d0 = jj * n + ii
            for tri in ((d0, d0 + 1, d0 + n), (d0 + n, d0 + 1, d0 + n + 1)):
                vx = np.array([px.flat[k] for k in tri])
                vy = np.array([py.flat[k] for k in tri])
                tu = np.array([x.flat[k] for k in tri])
                tv = np.array([y.flat[k] for k in tri])
                lo_x, hi_x = max(0, int(math.floor(vx.min()))), min(w - 1, int(math.ceil(vx.max())))
                lo_y, hi_y = max(0, int(math.floor(vy.min()))), min(h - 1, int(math.ceil(vy.max())))
                if lo_x > hi_x or lo_y > hi_y:
                    continue
                qy, qx = np.mgrid[lo_y:hi_y + 1, lo_x:hi_x + 1]
                den = (vy[1] - vy[2]) * (vx[0] - vx[2]) + (vx[2] - vx[1]) * (vy[0] - vy[2])
                b0 = ((vy[1] - vy[2]) * (qx - vx[2]) + (vx[2] - vx[1]) * (qy - vy[2])) / den
                b1 = ((vy[2] - vy[0]) * (qx - vx[2]) + (vx[0] - vx[2]) * (qy - vy[2])) / den
                b2 = 1 - b0 - b1
                inside = (b0 >= -1e-6) & (b1 >= -1e-6) & (b2 >= -1e-6)
                cu = b0 * tu[0] + b1 * tu[1] + b2 * tu[2]
                cv = b0 * tv[0] + b1 * tv[1] + b2 * tv[2]
                sub = coords[lo_y:hi_y + 1, lo_x:hi_x + 1]
                empty = np.isnan(sub[..., 0]) & inside
                sub[..., 0] = np.where(empty, cu, sub[..., 0])
                sub[..., 1] = np.where(empty, cv, sub[..., 1])
    return coords[..., 0], coords[..., 1]


def main():
    images, clear = {}, None
    for line in open(sys.argv[1]):
        f = line.split()
        if f[0] == "clear":
            clear = int(f[1])
            continue
        w, h = int(f[1]), int(f[2])
        images[f[0]] = rgb([int(x) for x in f[3:]], w, h)
    scene, blur, quarter = images["scene"], images["blur"], images["quarter"]
    H_, W_ = scene.shape[:2]
    W, H = 1.0 / W_, 1.0 / H_
    k, s = 0.3 * 0.98 + 0.008, 0.6 * 0.98 + 0.008
    t, a = np.array([0.9, 0.4, 0.2]), 0.7
    taps = [(-2.24766, 0.147914), (-0.444672, 0.487427), (1.33924, 0.328026), (3.0, 0.0366328)]
    dest = rgb([clear] * (W_ * H_), W_, H_)
    checked = 0
    for name in ("copy", "downsample", "blurh", "blurv", "motion", "bloom", "bloomalt", "saturation", "tint",
                 "distortion"):
        got = images[name]
        h, w = got.shape[:2]
        x, y = grid(w, h)
        if name == "copy":
            want = sample(scene, x + 0.5 * W, y + 0.5 * H)
        elif name == "downsample":
            m = sum(sample(scene, x + ox * W, y + oy * H) for ox, oy in ((1, 1), (3, 1), (1, 3), (3, 3))) / 4
            want = m * lum(m)
        elif name in ("blurh", "blurv"):
            qh, qw = quarter.shape[:2]
            cx, cy = x + 0.5 / qw, y + 0.5 / qh
            if name == "blurh":
                want = sum(wt * sample(quarter, cx + o / qw, cy) for o, wt in taps)
            else:
                want = sum(wt * sample(quarter, cx, cy + o / qh) for o, wt in taps)
        elif name == "motion":
            blend, amount = 1.5, 0.6
            px = (blend - 1) * 0.5
            q = 1 - 2 * px
            want = amount * sample(scene, (x + 0.5 * W) * q + px, (y + 0.5 * H) * q + px) + (1 - amount) * dest
        elif name == "distortion":
            u, v = distortion_coords(w, h, W, H, 0.03, 2.5 * math.pi, 0.7)
            if np.isnan(u).any():
                print("distortion: pixels the grid does not cover")
                return 1
            want = composite("tint", sample(scene, u + 0.5 * W, v + 0.5 * H), sample(blur, u + 0.125 * W, v + 0.125 * H),
                             k, s, t, a)
        else:
            want = composite(name, sample(scene, x + 0.5 * W, y + 0.5 * H), sample(blur, x + 0.125 * W, y + 0.125 * H),
                             k, s, t, a)
        want = np.clip(want, 0, 1)
        diff = np.abs(np.round(want * 255) - np.round(got * 255))
        if diff.max() > 2:
            jj, ii = np.unravel_index(np.argmax(diff.max(axis=-1)), diff.shape[:2])
            print("%s: %d off at (%d, %d): model %s, device %s" % (name, diff.max(), ii, jj,
                                                                   np.round(want[jj, ii] * 255), np.round(got[jj, ii] * 255)))
            return 1
        checked += 1
    print("ok %d" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
