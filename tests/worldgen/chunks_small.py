"""Writers of the small chunks every map has: map settings ("Map
Parameters"), Mission, Collision, Locations and CubeMap; and the test maps of
their readers. Written from the chunk descriptions only (docs/formats
/map-small-chunks.md states the same), never from the C++ readers.

Every writer returns a worldgen.Chunk; only Locations differs between its
compact and full forms (the others are copied unchanged by the expansion).
"""
import math
import struct

import worldgen as wg
from worldgen import u8, u16, u32, i32, f32

PARAMS_MAGIC = 0x5943EEEF
MISSION_MAGIC = 0x40010020
COLLISION_MAGIC = 0xFA9A8550
LOCATIONS_MAGIC = 0x090923F8
CUBE_MAGIC = b"CUBE"
END_TAG = 0xFF


def single(v):
    """v rounded to single precision, as the reader computes."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


# ---------------------------------------------------------------------------
# Map settings.
# ---------------------------------------------------------------------------
def params(rect=(-3072.0, -3072.0, 3072.0, 3072.0), level=3, low_flags=0, guid=(0, 0, 0, 0), version=2,
           magic=PARAMS_MAGIC, extra=b"", cut=None):
    """41 bytes: magic, version, rectangle, flags (level in the top byte),
    four GUID words as stored. cut: keep only that many bytes."""
    data = u32(magic) + u8(version) + b"".join(f32(v) for v in rect) + u32(level << 24 | low_flags)
    data += b"".join(u32(w) for w in guid) + extra
    if cut is not None:
        data = data[:cut]
    return wg.Chunk(wg.PARAMS, data)


# ---------------------------------------------------------------------------
# Mission.
# ---------------------------------------------------------------------------
def mission(view_pos=(0.0, 0.0, -7000.0), view_dir=(0.0, 1.0, 0.0), placed0=(), placed1=(), points=(),
            version=10, cut=None):
    """placed0, placed1: (i32 x, i32 y, i8 angle, u32 value); points: (x, y)."""
    data = u32(MISSION_MAGIC) + u8(version) + b"".join(f32(v) for v in view_pos + view_dir)
    for entries in (placed0, placed1):
        data += u16(len(entries)) + b"".join(i32(x) + i32(y) + struct.pack("<b", a) + u32(v)
                                              for x, y, a, v in entries)
    data += u16(len(points)) + b"".join(f32(x) + f32(y) for x, y in points)
    if cut is not None:
        data = data[:cut]
    return wg.Chunk(wg.MISSION, data)


# ---------------------------------------------------------------------------
# Collision.
# ---------------------------------------------------------------------------
WORLD_OUTLINE = [[(-512, -512, 0), (512, -512, 1), (512, 512, 0), (-512, 512, 0)]]
# A closed square wall (its first point repeated) between the walk's two
# locations: the walker goes round it.
WORLD_WALK_WALL = [(-40, -200, 0), (40, -200, 0), (40, -100, 0), (-40, -100, 0), (-40, -200, 0)]


def collision(shapes=None, world=False, total=None, version=0):
    """shapes: lists of (i32 x, i32 y, u8 flags); total: the declared point
    count (default: the points given)."""
    if world:
        shapes = WORLD_OUTLINE + [WORLD_WALK_WALL]
    shapes = shapes or []
    count = sum(len(s) for s in shapes) if total is None else total
    data = u32(COLLISION_MAGIC) + u8(version) + u16(len(shapes)) + u16(count)
    for s in shapes:
        data += u8(len(s)) + b"".join(i32(x) + i32(y) + u8(fl) for x, y, fl in s)
    return wg.Chunk(wg.COLLISION, data)


# ---------------------------------------------------------------------------
# Locations.
# ---------------------------------------------------------------------------
# List 1's entries 1 and 2: where the walk starts and ends, on either side
# of the closed wall, in the start view's sight.
WORLD_WALK_FROM = (-140.0, -130.0)
WORLD_WALK_TO = (140.0, -130.0)
WORLD_LOCATIONS = [(0, [(100.0, 200.0, 64, 300), (-1500.5, 2500.25, 0, 65535)]),
                   (1, [(0.0, -600.0, 192, 1), WORLD_WALK_FROM + (64, 40), WORLD_WALK_TO + (64, 40)])]
SIZE_SCALE = single(0.99998474)
ANGLE_STEP = single(2 * math.pi / 256)


def location_full(x, y, angle, size):
    """The full form's entry: size and angle scaled in single precision."""
    return f32(x) + f32(y) + f32(single(size * SIZE_SCALE)) + f32(single(angle * ANGLE_STEP))


def locations(records=None, world=False, version=0):
    """records: (tag, [(x, y, angle byte, u16 size)]) in order; the end tag
    follows."""
    if world:
        records = WORLD_LOCATIONS
    records = records or []
    head = u32(LOCATIONS_MAGIC) + u32(version)
    stripped, bloated = head, head
    for t, entries in records:
        stripped += wg.tag(wg.FORM_STRIPPED, t, u16(len(entries)) + b"".join(
            f32(x) + f32(y) + u8(a) + u16(s) for x, y, a, s in entries))
        bloated += wg.tag(wg.FORM_BLOATED, t, u16(len(entries)) + b"".join(
            location_full(x, y, a, s) for x, y, a, s in entries))
    stripped += wg.tag(wg.FORM_STRIPPED, END_TAG, b"")
    bloated += wg.tag(wg.FORM_BLOATED, END_TAG, b"")
    return wg.Chunk(wg.LOCATIONS, stripped, bloated)


# ---------------------------------------------------------------------------
# Cube maps.
# ---------------------------------------------------------------------------
def dds_cube(side, colours):
    """A DDS cube texture of ARGB 8888 pixels, one level: the header of the
    DirectDraw Surface format, then the faces +X, -X, +Y, -Y, +Z, -Z, each of
    one colour (0xAARRGGBB)."""
    header = u32(124) + u32(0x1 | 0x2 | 0x4 | 0x8 | 0x1000) + u32(side) + u32(side) + u32(side * 4)
    header += u32(0) + u32(1) + bytes(44)
    header += u32(32) + u32(0x41) + u32(0) + u32(32)
    header += u32(0x00FF0000) + u32(0x0000FF00) + u32(0x000000FF) + u32(0xFF000000)
    header += u32(0x1000 | 0x8) + u32(0x200 | 0xFC00) + bytes(12)
    assert len(header) == 124
    return b"DDS " + header + b"".join(u32(c) * (side * side) for c in colours)


WORLD_CUBE_FACES = [0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF112233]


def cubemap(samples=None, world=False, version=2, end=True):
    """samples: (x, y, z, flags, image bytes); compact records in every
    form."""
    if world:
        samples = [(0.0, 0.0, -250.0, 1, dds_cube(4, WORLD_CUBE_FACES))]
    samples = samples or []
    body = u16(len(samples)) + b"".join(u32(len(img)) + f32(x) + f32(y) + f32(z) + u32(fl) + img
                                        for x, y, z, fl, img in samples)
    data = CUBE_MAGIC + u32(version) + wg.tag(wg.FORM_STRIPPED, 0, body)
    if end:
        data += wg.tag(wg.FORM_STRIPPED, END_TAG, b"")
    return wg.Chunk(wg.CUBEMAP, data)


wg.register_chunk(wg.PARAMS, params)
wg.register_chunk(wg.MISSION, mission)
wg.register_chunk(wg.COLLISION, collision)
wg.register_chunk(wg.LOCATIONS, locations)
wg.register_chunk(wg.CUBEMAP, cubemap)


# ---------------------------------------------------------------------------
# Test maps of these readers: the header, then the chunks below; the rows of
# every other type create their objects.
# ---------------------------------------------------------------------------
def small_map(**chunks):
    def build():
        return [wg.header_chunk()] + [c() for c in chunks.values()]
    return build


# A map of every small chunk with content: each list and record kind.
wg.register_map("small", small_map(
    p=lambda: params(rect=(-6144.0, -3072.0, 3072.0, 3072.0), level=5, guid=(1, 2, 3, 0xFFFFFFFF)),
    m=lambda: mission(view_pos=(10.0, 20.0, -300.0), view_dir=(0.0, 0.0, 1.0),
                      placed0=[(100, -200, 127, 7), (-3, 4, -127, 0xFFFFFFFF)], placed1=[(5, 6, 0, 1)],
                      points=[(1.5, -2.5)]),
    c=lambda: collision([[(0, 0, 0), (10, 0, 1), (10, 10, 2), (0, 10, 0)], [(20, 20, 3), (30, 20, 0)]]),
    l=lambda: locations([(0, [(1.0, 2.0, 64, 65535)]), (1, []), (0, [(3.0, 4.0, 255, 0)])]),
    k=lambda: cubemap([(0.0, 0.0, 0.0, 1, dds_cube(4, [0xFF0000FF] * 6)),
                       (100.0, 0.0, 0.0, 0, b"not an image"),
                       (-100.0, 0.0, 0.0, 0, dds_cube(8, [0xFF00FF00] * 6))]),
))
