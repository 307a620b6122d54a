"""The Path chunk of the test maps: the compact form carries the ground's
seed points and an expected checksum; the client builds the pathing maps
when it expands the map, so the full form written here is only one that
loads (a single room around the seeds), not the one the expansion writes."""
import numpy as np

import pathing
import worldgen as wg

STEP = 96.0


def path_chunk(seeds=((0.0, 0.0),), rect=(-3072.0, -3072.0, 3072.0, 3072.0)):
    x0, y0, x1, y1 = rect
    room = pathing.PathingMap([(x0 + 192, y0 + 192, x1 - 192, y1 - 192)], 0, seeds)
    world = pathing.World("chunk", [room], list(seeds), rect, [])
    compact, full, _, _ = world.payloads()
    return wg.Chunk(wg.PATH, compact, full)


def walkable_seed(heights, rect):
    """A seed in the middle of the 6 x 6 block of cells with the most gentle
    ones (corners within 40 units of each other, not all beyond 40): a
    place the ground flood can start from."""
    h = np.asarray(heights, dtype=float)
    rows, columns = h.shape
    corners = np.stack([h[:-1, :-1], h[:-1, 1:], h[1:, :-1], h[1:, 1:]])
    gentle = (corners.max(0) - corners.min(0) < 40) & ~(corners > 40).all(0)
    best = max((gentle[r:r + 6, c:c + 6].sum(), r, c) for r in range(1, rows - 7) for c in range(1, columns - 7))
    _, r, c = best
    return (rect[0] + (c + 3) * STEP + STEP / 2, rect[3] - (r + 3) * STEP - STEP / 2)


wg.register_chunk(wg.PATH, path_chunk)
