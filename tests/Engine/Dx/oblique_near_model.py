"""The oblique near-plane projection in float64, by the standard
construction: the clip plane in camera space C, the frustum's far corner
across from it q = P^-1 (sgn Cx, sgn Cy, 1, 1), and the projection's depth
column replaced by C / (C . q), so that the clip plane is the near plane
(depth 0) and the far plane passes through q (depth 1).

Matrices are in the row-vector form (a point is a row multiplied from the
left): a world point p goes to p V (camera) and p V P (clip).

Usage: oblique_near_model.py V(16) P(16) PLANE(4)
Prints the new projection's 16 numbers on one line, then for points of
the old frustum in front of the plane: whether every depth lies within
0..1 ("ok   ..." or "FAIL ...") and rises along each ray from the eye, and
the largest depth the plane unscaled would give (over 1: the plain
column-swap clips those points as beyond its far plane).
"""
import sys

import numpy as np


def fitted(view, proj, plane):
    camera_plane = np.linalg.inv(view) @ plane          # C . p_cam = plane . p_world
    clip_corner = np.array([np.sign(camera_plane[0]), np.sign(camera_plane[1]), 1.0, 1.0])
    q = clip_corner @ np.linalg.inv(proj)               # the corner in camera space
    c = camera_plane / (camera_plane @ q)
    out = proj.copy()
    out[:, 2] = c
    return out


def main(argv):
    values = [float(v) for v in argv[1:]]
    view = np.array(values[0:16]).reshape(4, 4)
    proj = np.array(values[16:32]).reshape(4, 4)
    plane = np.array(values[32:36])
    new = fitted(view, proj, plane)
    print(" ".join("%.9g" % v for v in new.reshape(-1)))

    # Rays from the eye through the old frustum, each sampled from the near
    # plane to the far plane (clip z / w from 0 to 1 at fixed x / w, y / w).
    rng = np.random.default_rng(7)
    inv = np.linalg.inv(proj)
    rays = rng.uniform(-1.0, 1.0, size=(400, 2))
    steps = np.linspace(0.0, 1.0, 65)
    plain = proj.copy()
    plain[:, 2] = np.linalg.inv(view) @ plane
    worst_in, worst_rise, worst_plain, kept = 0.0, 0.0, -np.inf, 0
    for x, y in rays:
        ndc = np.stack([np.full_like(steps, x), np.full_like(steps, y), steps, np.ones_like(steps)], axis=1)
        cam = ndc @ inv
        cam = cam / cam[:, 3:4]
        front = cam @ (np.linalg.inv(view) @ plane) >= 0.0
        if not front.any():
            continue
        clip = cam[front] @ new
        depth = clip[:, 2] / clip[:, 3]
        kept += len(depth)
        worst_in = max(worst_in, float(np.max(depth - 1.0)), float(np.max(-depth)))
        worst_rise = max(worst_rise, float(np.max(-np.diff(depth), initial=0.0)))
        other = cam[front] @ plain
        worst_plain = max(worst_plain, float(np.max(other[:, 2] / other[:, 3])))
    tag = "ok  " if kept and worst_in <= 1e-9 else "FAIL"
    print("%s %d points in front of the plane: depth within 0..1 (worst by %.3g)" % (tag, kept, worst_in))
    tag = "ok  " if worst_rise <= 0.0 else "FAIL"
    print("%s depth rises along every ray (worst fall %.3g)" % (tag, worst_rise))
    print("plain %.6f" % worst_plain)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
