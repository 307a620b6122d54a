"""The Water chunk (map chunk type 6) for the test maps and fuzz seeds,
written from the chunk's description: u32 version (1), then one byte, non-zero
for high reflection quality; an empty payload also asks for high quality, a
shorter one or another version for low. The chunk's name list holds the 32
animation frame textures of the water."""
import struct

FRAME_COUNT = 32


def frame_names(prefix="wave", count=FRAME_COUNT):
    return ["%s%02d.tga" % (prefix, i) for i in range(count)]


def water_payload(high=True, version=1, extra=b"", cut=None):
    """The payload bytes; cut: keep only that many."""
    data = struct.pack("<IB", version, 1 if high else 0) + extra
    return data if cut is None else data[:cut]


def water_chunk(high=True, version=1, names=None, empty=False, cut=None):
    """A worldgen.Chunk: the payload (none when empty: the chunk then exists
    only as its name list) and the frame names (32 by default)."""
    import worldgen as wg
    names = frame_names() if names is None else list(names)
    data = b"" if empty else water_payload(high, version, cut=cut)
    return wg.Chunk(wg.WATER, data, deps=names)
