"""The Path chunk of the test maps: the compact form carries the ground's
seed points and an expected checksum; the client builds the pathing maps
when it expands the map, so the full form written here is only one that
loads (a single room around the seeds), not the one the expansion writes."""
import pathing
import worldgen as wg


def path_chunk(seeds=((0.0, 0.0),), rect=(-3072.0, -3072.0, 3072.0, 3072.0)):
    x0, y0, x1, y1 = rect
    room = pathing.PathingMap([(x0 + 192, y0 + 192, x1 - 192, y1 - 192)], 0, seeds)
    world = pathing.World("chunk", [room], list(seeds), rect, [])
    compact, full, _, _ = world.payloads()
    return wg.Chunk(wg.PATH, compact, full)


wg.register_chunk(wg.PATH, path_chunk)
